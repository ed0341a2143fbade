// The two palettes and the rule that picks one from the theme preference and the system scheme.

export type ThemeMode = 'light' | 'dark' | 'system';

export interface Palette {
  brand: string;
  /** The brand red as a text colour on the theme's surfaces: the brand itself where it reads at 4.5:1. */
  brandText: string;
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
  brandText: '#A00000',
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
  brandText: '#E86A6A',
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

/** Relative luminance of a six-digit colour ("#RRGGBB"), as the contrast rules of WCAG define it. */
function luminance(hex: string): number {
  const channel = (i: number) => {
    const v = parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

/** The contrast ratio of two six-digit colours, from 1 to 21. */
export function contrastRatio(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** Text contrast that a label must reach on its background. */
export const LABEL_CONTRAST = 4.5;

/** The preferred colour for a label on `background` when it is readable there, else the alternative. */
export function readableOn(background: string, preferred: string, alternative: string): string {
  return contrastRatio(preferred, background) >= LABEL_CONTRAST ? preferred : alternative;
}
