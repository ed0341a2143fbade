// The hooks that pick the palette from the theme preference and the system scheme.
import { useColorScheme } from 'react-native';
import { usePrefsStore } from '../stores/prefs';
import { darkColors, lightColors, schemeEffectif, type Palette } from '../lib/theme';

/** The theme preference as stored ("system" when absent); other values are returned unchanged. */
export function useThemeMode(): string {
  const theme = usePrefsStore((s: { prefs: { theme?: string | null } }) => s.prefs?.theme);
  return theme ?? 'system';
}

export function useIsDark(): boolean {
  const mode = useThemeMode();
  const systeme = useColorScheme();
  return schemeEffectif(mode, systeme) === 'dark';
}

export function useColors(): Palette {
  return useIsDark() ? darkColors : lightColors;
}
