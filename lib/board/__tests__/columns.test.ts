import { describe, expect, it } from 'vitest';
import { BoardColumn, buildPages, findCard, firstPageJump, mergeCard, moveTargets, pageAtOffset, tabStripOffset } from '../columns';

const card = (id: string, extra: object = {}) => ({ id, title: id, column_id: '', ...extra });
const col = (id: string, type: string, cards: any[] = []): BoardColumn => ({ id, name: '', type, cards });

describe('buildPages', () => {
  it('orders GTD pages, puts custom columns after them and never shows the archive', () => {
    const columns = [
      col('c1', 'custom'),
      col('done', 'gtd_done'),
      col('trash', 'gtd_trash'),
      col('urgent', 'gtd_urgent'),
      col('next2', 'gtd_next'),
      col('inbox', 'gtd_inbox'),
      col('c2', 'custom'),
      col('next', 'gtd_next'),
      col('someday', 'gtd_someday'),
      col('waiting', 'gtd_waiting'),
      col('odd', 'mystery'),
    ];
    // The first column of a type wins, whatever comes after it.
    expect(buildPages(columns).map((p) => p.column.id)).toEqual(['inbox', 'someday', 'next2', 'urgent', 'waiting', 'done', 'c1', 'c2']);
  });

  it('filters the cards of each page without touching the held columns', () => {
    const columns = [col('inbox', 'gtd_inbox', [card('a', { labels: [{ id: 'L' }] }), card('b')])];
    const pages = buildPages(columns, { labelIds: new Set(['L']), memberIds: new Set() });
    expect(pages[0].cards.map((c) => c.id)).toEqual(['a']);
    expect(columns[0].cards).toHaveLength(2);
  });
});

describe('firstPageJump', () => {
  const pagesOf = (counts: Record<string, number>) =>
    buildPages(
      ['gtd_inbox', 'gtd_someday', 'gtd_next', 'gtd_urgent', 'gtd_waiting', 'gtd_done'].map((t) =>
        col(t, t, Array.from({ length: counts[t] ?? 0 }, (_, i) => card(t + i))),
      ),
    );
  it.each([
    ['inbox has cards: stay', { gtd_inbox: 1, gtd_urgent: 2 }, null],
    ['urgent before someday although someday comes first', { gtd_urgent: 1, gtd_someday: 3 }, 3],
    ['next before someday', { gtd_next: 1, gtd_someday: 1 }, 2],
    ['someday before waiting', { gtd_waiting: 1, gtd_someday: 1 }, 1],
    ['only done', { gtd_done: 1 }, 5],
    ['everything empty: stay', {}, null],
  ])('%s', (_n, counts, want) => expect(firstPageJump(pagesOf(counts))).toBe(want));

  it('ignores custom pages', () => {
    expect(firstPageJump(buildPages([col('i', 'gtd_inbox'), col('c', 'custom', [card('x')])]))).toBeNull();
  });
});

describe('strip and paging arithmetic', () => {
  it.each([[0, 1280, 0], [5, 1280, 0], [10, 1280, 410], [3, 200, 250]])('tab %i at width %i → %i', (i, w, x) =>
    expect(tabStripOffset(i, w)).toBe(x),
  );
  it.each([[0, 1280, 0], [1279, 1280, 1], [2500, 1280, 2], [700, 0, 0]])('offset %i at width %i → page %i', (x, w, p) =>
    expect(pageAtOffset(x, w)).toBe(p),
  );
});

describe('held columns', () => {
  const columns = [col('inbox', 'gtd_inbox', [card('a', { column_id: 'inbox' })]), col('n2', 'gtd_next', [card('b')])];
  it('finds a card in a column that has no page', () => {
    expect(findCard([...columns, col('next', 'gtd_next')], 'b')?.id).toBe('b');
    expect(findCard(columns, 'zz')).toBeUndefined();
  });
  it('merges a partial card and keeps its column', () => {
    const out = mergeCard(columns, { id: 'a', title: 'New', column_id: 'elsewhere' });
    expect(out[0].cards[0]).toMatchObject({ id: 'a', title: 'New', column_id: 'inbox' });
    expect(out[1]).toBe(columns[1]);
  });
  it('offers every column but the own and the archive as move targets', () => {
    const cs = [col('i', 'gtd_inbox'), col('t', 'gtd_trash'), col('n', 'gtd_next'), col('c', 'custom')];
    expect(moveTargets(cs, 'n').map((c) => c.id)).toEqual(['i', 'c']);
  });
});
