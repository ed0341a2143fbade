import { describe, expect, it } from 'vitest';
import { tooltipPlace } from '../tooltip';

const view = { width: 900, height: 600 };
const size = { width: 120, height: 24 };

describe('where the tooltip goes', () => {
  it.each([
    ['in the middle: centred under its control', { left: 400, top: 100, width: 28, height: 28 }, { left: 354, top: 134 }],
    ['at the right edge: moved in, still under', { left: 860, top: 10, width: 28, height: 28 }, { left: 776, top: 44 }],
    ['at the left edge: moved in', { left: 0, top: 10, width: 28, height: 28 }, { left: 4, top: 44 }],
    ['at the bottom edge: flipped above', { left: 828, top: 528, width: 52, height: 52 }, { left: 776, top: 498 }],
  ])('%s', (_name, box, want) => {
    expect(tooltipPlace(box, size, view)).toEqual(want);
  });

  it('a text wider than the window is kept inside it', () => {
    expect(tooltipPlace({ left: 10, top: 10, width: 20, height: 20 }, { width: 892, height: 40 }, view)).toEqual({ left: 4, top: 36 });
  });
});
