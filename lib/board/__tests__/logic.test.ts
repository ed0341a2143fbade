import { describe, expect, it } from 'vitest';
import { passesFilter, filterActive } from '../filter';
import { chooseProject } from '../projectChoice';
import { formatSheetTime, formatTileTime, runningSeconds } from '../stopwatch';
import { checklistCounts, checklistOps, progressPercent } from '../checklists';
import { safeImageSrc, safeLinkHref } from '../markdownSafety';

describe('filter', () => {
  const card = { id: 'c', title: '', column_id: '', labels: [{ id: 'A', name: '', color: '' }], members: [{ id: 'M', name: '' }] };
  const bare = { id: 'd', title: '', column_id: '' };
  const f = (labels: string[], members: string[]) => ({ labelIds: new Set(labels), memberIds: new Set(members) });
  it.each([
    ['no filter', card, [], [], true],
    ['label A of A or B', card, ['A', 'B'], [], true],
    ['only other labels', card, ['B'], [], false],
    ['A or B, and M', card, ['A', 'B'], ['M'], true],
    ['label matches but member does not', card, ['A'], ['N'], false],
    ['member of M or N', card, [], ['N', 'M'], true],
    ['card without labels or members', bare, ['A'], [], false],
    ['card without members, member filter', bare, [], ['M'], false],
  ])('%s', (_n, c, labels, members, pass) => expect(passesFilter(c as any, f(labels, members))).toBe(pass));
  it('is active when either set has an id', () => {
    expect([filterActive(f([], [])), filterActive(f(['A'], [])), filterActive(f([], ['M']))]).toEqual([false, true, true]);
  });
});

describe('chooseProject', () => {
  const p = (id: string, is_personal = 0) => ({ id, is_personal, name: id }) as any;
  const list = [p('team'), p('mine', 1), p('other')];
  it.each([
    ['preferred listed', list, 'other', 'team', 'other', false],
    ['preferred missing, current listed', list, 'gone', 'team', 'team', true],
    ['preferred missing, current gone: personal', list, 'gone', 'gone2', 'mine', true],
    ['no preference: current', list, '', 'other', 'other', false],
    ['no preference, current gone: personal', list, undefined, 'x', 'mine', false],
    ['no personal project: first', [p('a'), p('b')], null, null, 'a', false],
    ['non-string preference ignored', list, 42, 'team', 'team', false],
    ['nothing listed', [], 'x', 'y', null, true],
  ])('%s', (_n, projects, preferred, current, chosen, missing) => {
    const out = chooseProject(projects as any, preferred, current as any);
    expect(out.chosen?.id ?? null).toBe(chosen);
    expect(out.preferredMissing).toBe(missing);
  });
});

describe('stopwatch formats', () => {
  it.each([
    [0, '00:00', '00:00'],
    [59, '00:59', '00:59'],
    [125, '02:05', '02:05'],
    [3599, '59:59', '59:59'],
    [3600, '1:00:00', '1h00m'],
    [3725, '1:02:05', '1h02m'],
    [36000 + 61, '10:01:01', '10h01m'],
  ])('%i s: tile %s, sheet %s', (s, tile, sheet) => {
    expect(formatTileTime(s)).toBe(tile);
    expect(formatSheetTime(s)).toBe(sheet);
  });
  it.each([
    [0, 0, 3725_000, 3725],
    [30, 1_000, 91_000, 120],
    [undefined, 0, 999, 0],
    [5, 10_000, 9_000, 5],
  ])('total %s started %i, now %i → %i', (total, start, now, s) => expect(runningSeconds(total as any, start, now)).toBe(s));
});

describe('checklists', () => {
  const detail: any = {
    id: 'c',
    checklists: [
      { id: 'k1', title: 'A', items: [{ id: 'i1', text: 'x', is_done: 1 }, { id: 'i2', text: 'y', is_done: 0 }] },
      { id: 'k2', title: 'B', items: [] },
    ],
  };
  it('counts items over every checklist', () => {
    expect(checklistCounts(detail.checklists)).toEqual({ checklist_total: 2, checklist_done: 1 });
  });
  it.each([[3, 4, 75], [0, 0, 0], [1, 3, 33], [2, 3, 67], [1, 1, 100]])('%i of %i is %i %%', (d, t, pc) =>
    expect(progressPercent(d, t)).toBe(pc),
  );
  it('applies overlapping operations to the latest detail', () => {
    let d = checklistOps.addItem(detail, 'k2', { id: 'i3', text: 'z', is_done: 0 });
    d = checklistOps.patchItem(d, 'i2', { is_done: 1 });
    d = checklistOps.removeItem(d, 'i1');
    expect(checklistCounts(d.checklists)).toEqual({ checklist_total: 2, checklist_done: 1 });
    expect(detail.checklists[0].items).toHaveLength(2);
  });
  it('starts a created checklist with no items even when the answer carries some', () => {
    const d = checklistOps.addChecklist(detail, { id: 'k3', title: 'C', items: [{ id: 'q', text: 'q', is_done: 1 }] });
    expect(d.checklists[2].items).toEqual([]);
  });
});

describe('markdown safety', () => {
  it.each([
    ['https://example.org/a?b', 'https://example.org/a?b'],
    ['http://example.org', 'http://example.org/'],
    ['mailto:a@b.example', 'mailto:a@b.example'],
    ['tel:+33123', 'tel:+33123'],
    ['javascript:alert(1)', null],
    [' JAVASCRIPT:alert(1)', null],
    ['data:text/html,x', null],
    ['file:///etc/passwd', null],
    ['/relative', null],
    ['#top', null],
    ['', null],
  ])('link %j → %j', (href, out) => expect(safeLinkHref(href)).toBe(out));

  it.each([
    ['https://img.example/a.png', 'https://img.example/a.png'],
    ['/api/attachments/a1/download', 'http://127.0.0.1:18787/api/attachments/a1/download'],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['//evil.example/x.png', null],
    ['file:///x.png', null],
  ])('image %j → %j', (src, out) => expect(safeImageSrc(src, 'http://127.0.0.1:18787')).toBe(out));
});
