// The three icon families the interface draws with. The bundler resolves every import of the
// icon package's index to this module, so the bundle carries only these three fonts, not nineteen.
export { default as Feather } from '@expo/vector-icons/Feather';
export { default as Ionicons } from '@expo/vector-icons/Ionicons';
export { default as MaterialCommunityIcons } from '@expo/vector-icons/MaterialCommunityIcons';
