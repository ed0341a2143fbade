// Bundler settings: Expo's defaults, with the icon package's index replaced by the module that
// exports only the icon families in use (the index would ship all nineteen fonts), and a cache of
// this checkout's own.
const path = require('node:path');
const { getDefaultConfig } = require('expo/metro-config');
const { FileStore } = require('metro-cache');

const config = getDefaultConfig(__dirname);
// The compiled-in settings are not part of the cache's keys, so each checkout keeps a cache of its
// own: in the shared temporary folder, another checkout's build could lend its settings to this one.
config.cacheStores = [new FileStore({ root: path.join(__dirname, 'node_modules', '.cache', 'metro') })];
const icons = path.join(__dirname, 'lib', 'icons.ts');

config.resolver.resolveRequest = (context, moduleName, platform) => {
  if (moduleName === '@expo/vector-icons' && context.originModulePath !== icons) {
    return { type: 'sourceFile', filePath: icons };
  }
  return context.resolveRequest(context, moduleName, platform);
};

module.exports = config;
