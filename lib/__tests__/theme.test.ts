import { describe, expect, it, vi } from 'vitest';

vi.mock('../../stores/prefs', () => ({ usePrefsStore: () => undefined }));

import { darkColors, lightColors, paletteDe, schemeEffectif } from '../theme';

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
  it('have the same eighteen roles, white alike and brand equal to danger', () => {
    expect(Object.keys(lightColors)).toHaveLength(18);
    expect(Object.keys(darkColors)).toEqual(Object.keys(lightColors));
    for (const p of [lightColors, darkColors]) {
      expect(p.white).toBe('#FFFFFF');
      expect(p.danger).toBe(p.brand);
    }
    expect([darkColors.brand, darkColors.textDim, darkColors.bg]).toEqual(['#D33A3A', '#787870', '#0F0F0E']);
  });
});
