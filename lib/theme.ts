// The two palettes and the hooks that pick one from the theme preference and the system scheme.
import { useColorScheme } from 'react-native';
import { usePrefsStore } from '../stores/prefs';

export type ThemeMode = 'light' | 'dark' | 'system';

export interface Palette {
  brand: string;
  bg: string;
  surface: string;
  surfaceAlt: string;
  text: string;
  textSecondary: string;
  textMuted: string;
  textDim: string;
  border: string;
  divider: string;
  placeholder: string;
  white: string;
  overlay: string;
  danger: string;
  dangerText: string;
  dangerBg: string;
  success: string;
  successText: string;
}

export const lightColors: Palette = {
  brand: '#A00000',
  bg: '#FAFAF8',
  surface: '#FFFFFF',
  surfaceAlt: '#F5F5F0',
  text: '#1A1A1A',
  textSecondary: '#4A4A44',
  textMuted: '#5A5A52',
  textDim: '#75756C',
  border: '#EBEBEB',
  divider: '#F0F0EC',
  placeholder: '#A0A098',
  white: '#FFFFFF',
  overlay: 'rgba(0,0,0,0.5)',
  danger: '#A00000',
  dangerText: '#A00000',
  dangerBg: '#FFF5F5',
  success: '#22c55e',
  successText: '#15803D',
};

export const darkColors: Palette = {
  brand: '#D33A3A',
  bg: '#0F0F0E',
  surface: '#1A1A18',
  surfaceAlt: '#242422',
  text: '#F0F0EC',
  textSecondary: '#C8C8C0',
  textMuted: '#9A9A90',
  textDim: '#787870',
  border: '#2E2E2A',
  divider: '#242422',
  placeholder: '#6B6B63',
  white: '#FFFFFF',
  overlay: 'rgba(0,0,0,0.7)',
  danger: '#D33A3A',
  dangerText: '#E86A6A',
  dangerBg: '#2A1414',
  success: '#4ade80',
  successText: '#4ade80',
};

/** The scheme in force for a theme mode and the scheme the system reports. */
export function schemeEffectif(mode: string, systeme: string | null | undefined): string {
  if (mode === 'system') return systeme === 'dark' ? 'dark' : 'light';
  return mode;
}

export function paletteDe(scheme: string): Palette {
  return scheme === 'dark' ? darkColors : lightColors;
}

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
