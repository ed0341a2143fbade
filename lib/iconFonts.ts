// The icon fonts, loaded before the first screen so that no icon draws as an empty box while its
// font arrives (the Markdown toolbar's, the first time the editor opens).
import * as Font from 'expo-font';
import { Feather, Ionicons, MaterialCommunityIcons } from './icons';

export function loadIconFonts(): Promise<void> {
  return Font.loadAsync({ ...Feather.font, ...Ionicons.font, ...MaterialCommunityIcons.font });
}
