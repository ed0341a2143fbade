// Bundler settings: Expo's defaults, with the icon package's index replaced by the module that
// exports only the icon families in use (the index would ship all nineteen fonts), the views'
// layout hook replaced by one that measures in one pass, the lists' batches drawn as transitions,
// and a cache of this checkout's own.
const path = require('node:path');
const { getDefaultConfig } = require('expo/metro-config');
const { FileStore } = require('metro-cache');

const config = getDefaultConfig(__dirname);
// The compiled-in settings are not part of the cache's keys, so each checkout keeps a cache of its
// own: in the shared temporary folder, another checkout's build could lend its settings to this one.
config.cacheStores = [new FileStore({ root: path.join(__dirname, 'node_modules', '.cache', 'metro') })];
const icons = path.join(__dirname, 'lib', 'icons.ts');
// The views' onLayout, measured in one pass after the browser's layout instead of one forced
// layout per view.
const elementLayout = path.join(__dirname, 'lib', 'elementLayout.ts');
const webViews = path.join('react-native-web', 'dist', 'exports');
// The lists' batches of rows drawn as transitions, in slices between frames.
const listBatches = path.join(__dirname, 'lib', 'listBatches.ts');
const webLists = path.join('react-native-web', 'dist', 'vendor', 'react-native', 'VirtualizedList');

config.resolver.resolveRequest = (context, moduleName, platform) => {
  if (moduleName === '@expo/vector-icons' && context.originModulePath !== icons) {
    return { type: 'sourceFile', filePath: icons };
  }
  if (moduleName === '../../modules/useElementLayout' && context.originModulePath.includes(webViews)) {
    return { type: 'sourceFile', filePath: elementLayout };
  }
  if (moduleName === '../Batchinator' && context.originModulePath.includes(webLists)) {
    return { type: 'sourceFile', filePath: listBatches };
  }
  return context.resolveRequest(context, moduleName, platform);
};

module.exports = config;
