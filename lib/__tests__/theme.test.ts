import { describe, expect, it, vi } from 'vitest';

import { alphaOf, contrastRatio, darkColors, fadedText, lightColors, over, paletteDe, readableOn, readableShade, schemeEffectif, textOnTint, type Palette } from '../theme';

describe('effective scheme', () => {
  it.each([
    { mode: 'system', system: 'dark', palette: darkColors },
    { mode: 'system', system: 'light', palette: lightColors },
    { mode: 'system', system: null, palette: lightColors },
    { mode: 'light', system: 'dark', palette: lightColors },
    { mode: 'dark', system: 'light', palette: darkColors },
    { mode: '', system: 'dark', palette: lightColors },
    { mode: 'sepia', system: 'dark', palette: lightColors },
  ])('$mode with the system $system', ({ mode, system, palette }) => {
    expect(paletteDe(schemeEffectif(mode, system))).toBe(palette);
  });
});

describe('palettes', () => {
  it('have the same nineteen roles, white alike and brand equal to danger', () => {
    expect(Object.keys(lightColors)).toHaveLength(19);
    expect(Object.keys(darkColors)).toEqual(Object.keys(lightColors));
    for (const p of [lightColors, darkColors]) {
      expect(p.white).toBe('#FFFFFF');
      expect(p.danger).toBe(p.brand);
    }
    expect([darkColors.brand, darkColors.textDim, darkColors.bg]).toEqual(['#D33A3A', '#8B8B82', '#0F0F0E']);
  });
});

describe('label contrast', () => {
  it.each([
    { a: '#FFFFFF', b: '#000000', ratio: 21 },
    { a: '#FFFFFF', b: '#A00000', ratio: 8.42 },
    { a: '#D33A3A', b: '#FFFFFF', ratio: 4.73 },
    { a: '#FFFFFF', b: '#F0F0EC', ratio: 1.14 },
  ])('$a on $b: $ratio', ({ a, b, ratio }) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 2);
  });

  it('keeps the preferred colour where it is readable, and takes the other where it is not', () => {
    expect(readableOn(lightColors.text, lightColors.white, lightColors.bg)).toBe('#FFFFFF');
    expect(readableOn(darkColors.text, darkColors.white, darkColors.bg)).toBe('#0F0F0E');
    expect(readableOn(darkColors.brand, darkColors.white, darkColors.bg)).toBe('#FFFFFF');
  });
});

describe('brand as a text colour', () => {
  it.each([
    ['light', lightColors],
    ['dark', darkColors],
  ] as const)('reads at 4.5:1 on every %s surface, and is the brand itself where the brand already does', (_, p) => {
    for (const bg of [p.bg, p.surface, p.surfaceAlt]) expect(contrastRatio(p.brandText, bg)).toBeGreaterThanOrEqual(4.5);
    if ([p.bg, p.surface, p.surfaceAlt].every((bg) => contrastRatio(p.brand, bg) >= 4.5)) expect(p.brandText).toBe(p.brand);
  });
});

// Every text colour of a palette on every surface it is drawn on, at 4.5:1.
const TEXT_ROLES = ['text', 'textSecondary', 'textMuted', 'textDim', 'brandText', 'dangerText', 'successText'] as const;
const SURFACES = ['bg', 'surface', 'surfaceAlt'] as const;

describe.each([
  ['light', lightColors],
  ['dark', darkColors],
] as const)('text colours of the %s palette', (_, p: Palette) => {
  it.each(TEXT_ROLES.flatMap((role) => SURFACES.map((surface) => ({ role, surface }))))('$role on $surface reads at 4.5:1', ({ role, surface }) => {
    expect(contrastRatio(p[role], p[surface])).toBeGreaterThanOrEqual(4.5);
  });

  it('keeps the dim grey fainter than the muted one', () => {
    for (const surface of SURFACES) expect(contrastRatio(p.textDim, p[surface])).toBeLessThan(contrastRatio(p.textMuted, p[surface]));
  });
});

describe('readable shades', () => {
  it('takes the nearest shade of the same hue, and keeps a colour that already reads', () => {
    // The dim greys of the first palettes read at 4.25:1 and 3.49:1 on the alternate surfaces.
    expect(readableShade('#75756C', [lightColors.bg, lightColors.surface, lightColors.surfaceAlt])).toBe(lightColors.textDim);
    expect(readableShade('#787870', [darkColors.bg, darkColors.surface, darkColors.surfaceAlt])).toBe(darkColors.textDim);
    expect(readableShade(lightColors.textMuted, [lightColors.surfaceAlt])).toBe(lightColors.textMuted);
  });

  it.each([
    // Label colours on their own "22" tint, and avatar colours, in both palettes.
    ...['#f59e0b', '#16a34a', '#2563eb', '#e11d48', '#A00000', '#d97706', '#7c3aed', '#db2777', '#0891b2', '#6b7280'].flatMap((color) => [
      { color, name: 'light', p: lightColors },
      { color, name: 'dark', p: darkColors },
    ]),
  ])('text in $color on its tint reads at 4.5:1 on every $name surface', ({ color, p }) => {
    const shade = textOnTint(color, p);
    for (const s of [p.bg, p.surface, p.surfaceAlt]) expect(contrastRatio(shade, over(color, alphaOf('22'), s))).toBeGreaterThanOrEqual(4.5);
  });

  it('fades white on the brand red only as far as it still reads', () => {
    expect(fadedText('#FFFFFF', '#A00000', 0.6)).toMatch(/^rgba\(255,255,255,0\.\d+\)$/);
    const alpha = Number(fadedText('#FFFFFF', '#A00000', 0.6).match(/([\d.]+)\)$/)![1]);
    expect(contrastRatio(over('#FFFFFF', alpha, '#A00000'), '#A00000')).toBeGreaterThanOrEqual(4.5);
    expect(contrastRatio(over('#FFFFFF', alpha - 0.01, '#A00000'), '#A00000')).toBeLessThan(4.5);
    expect(fadedText('#FFFFFF', '#000000', 0.6)).toBe('rgba(255,255,255,0.6)');
  });
});
