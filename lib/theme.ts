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
  textDim: '#717168',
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
  textDim: '#8B8B82',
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

type Rgb = [number, number, number];

const toRgb = (hex: string): Rgb => [0, 1, 2].map((i) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16)) as Rgb;
const toHex = (rgb: Rgb) => '#' + rgb.map((v) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, '0')).join('').toUpperCase();

/** A six-digit colour laid at `alpha` (0 to 1) over an opaque surface, as the eye sees it. */
export function over(color: string, alpha: number, surface: string): string {
  const [a, b] = [toRgb(color), toRgb(surface)];
  return toHex(a.map((v, i) => v * alpha + b[i] * (1 - alpha)) as Rgb);
}

/** The alpha of a two-digit hexadecimal suffix ("22" gives 34/255). */
export const alphaOf = (suffix: string) => parseInt(suffix, 16) / 255;

function toHsl([r, g, b]: Rgb): Rgb {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  const h = max === R ? (G - B) / d + (G < B ? 6 : 0) : max === G ? (B - R) / d + 2 : (R - G) / d + 4;
  return [h / 6, s, l];
}

function fromHsl([h, s, l]: Rgb): Rgb {
  if (s === 0) return [l * 255, l * 255, l * 255];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const channel = (t: number) => {
    const u = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    if (u < 1 / 6) return p + (q - p) * 6 * u;
    if (u < 1 / 2) return q;
    if (u < 2 / 3) return p + (q - p) * (2 / 3 - u) * 6;
    return p;
  };
  return [channel(h + 1 / 3) * 255, channel(h) * 255, channel(h - 1 / 3) * 255];
}

/**
 * The shade of `color` (same hue and saturation, the nearest lightness) that reads at `ratio` on every
 * one of `surfaces`: the colour itself where it already does.
 */
export function readableShade(color: string, surfaces: string[], ratio = LABEL_CONTRAST): string {
  const reads = (c: string) => surfaces.every((s) => contrastRatio(c, s) >= ratio);
  if (reads(color)) return color;
  const [h, s, l] = toHsl(toRgb(color));
  for (let step = 1; step <= 1000; step++) {
    for (const lightness of [l - step / 1000, l + step / 1000]) {
      if (lightness < 0 || lightness > 1) continue;
      const shade = toHex(fromHsl([h, s, lightness]));
      if (reads(shade)) return shade;
    }
  }
  return contrastRatio('#000000', surfaces[0]) >= contrastRatio('#FFFFFF', surfaces[0]) ? '#000000' : '#FFFFFF';
}

/** The opaque surfaces of a palette, on which its text colours are drawn. */
export const surfacesOf = (p: Palette) => [p.bg, p.surface, p.surfaceAlt];

/**
 * Text in a colour of its own (a label, an avatar) on that colour's tint (`suffix`) over the palette's
 * surfaces: the tint stays, the text takes the nearest shade that reads on it.
 */
export function textOnTint(color: string, p: Palette, suffix = '22'): string {
  return readableShade(color, surfacesOf(p).map((s) => over(color, alphaOf(suffix), s)));
}

/** Text in a colour of its own drawn straight on the palette's surfaces (a label name in a list). */
export function textOfHue(color: string, p: Palette): string {
  return readableShade(color, surfacesOf(p));
}

/**
 * `color` faded over `surface` for secondary text: the given opacity where it reads at `ratio`, else the
 * least opacity (in hundredths) that does. Returned as a CSS rgba text.
 */
export function fadedText(color: string, surface: string, alpha: number, ratio = LABEL_CONTRAST): string {
  let a = Math.round(alpha * 100);
  while (a < 100 && contrastRatio(over(color, a / 100, surface), surface) < ratio) a++;
  const [r, g, b] = toRgb(color);
  return `rgba(${r},${g},${b},${a / 100})`;
}
