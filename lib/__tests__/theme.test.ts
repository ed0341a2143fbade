import { describe, expect, it, vi } from 'vitest';

import { contrastRatio, darkColors, lightColors, paletteDe, readableOn, schemeEffectif } from '../theme';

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
    expect([darkColors.brand, darkColors.textDim, darkColors.bg]).toEqual(['#D33A3A', '#787870', '#0F0F0E']);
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
