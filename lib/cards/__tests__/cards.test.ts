import { describe, expect, it } from 'vitest';
import { attachmentKind, chipLabel, sizeText } from '../attachments';
import { capitaliseWords, cardsByDay, dayKey, groupTitle, monthGroups, monthRows } from '../calendar';
import { cardIdFromLink, cardLinkId } from '../links';
import { labelChoices, matchCards, parseHistory, pushHistory } from '../search';
import { chooseShareProject, cut, sharedFields, shareComment } from '../share';
import { archivedTime } from '../archives';

describe('attachment kind', () => {
  it.each([
    ['photo.png', 'image/png', 'image'],
    ['photo.PNG', 'application/octet-stream', 'other'],
    ['song.MP3', 'application/octet-stream', 'audio'],
    ['voice.opus', '', 'audio'],
    ['memo.bin', 'audio/mpeg', 'audio'],
    ['clip.MOV', 'application/octet-stream', 'video'],
    ['clip', 'video/webm', 'video'],
    ['report.pdf', 'application/pdf', 'document'],
    ['report.pdf', 'application/octet-stream', 'other'],
    ['archive.tar.gz', 'application/gzip', 'other'],
    ['no-extension', 'text/plain', 'other'],
    // The media type comes first: an image sent with an audio extension is an image.
    ['cover.mp3', 'image/jpeg', 'image'],
  ])('%s sent as %s is %s', (filename, mime_type, kind) => {
    expect(attachmentKind({ filename, mime_type })).toBe(kind);
  });

  it.each([
    [0, '0 Ko'],
    [500, '0 Ko'],
    [512, '1 Ko'],
    [1536, '2 Ko'],
    [1024 * 1024, '1024 Ko'],
  ])('%d bytes show as %s', (size, text) => {
    expect(sizeText(size)).toBe(text);
  });

  it('labels a chip by what pressing it does', () => {
    expect([chipLabel('audio', 'a.mp3'), chipLabel('video', 'v.mp4'), chipLabel('document', 'd.pdf')]).toEqual([
      'Play a.mp3',
      'Play video v.mp4',
      'Download d.pdf',
    ]);
  });
});

describe('calendar', () => {
  it.each([
    [new Date(2025, 2, 7, 12).getTime(), '2025-03-07'],
    [new Date(2025, 11, 31, 23, 59).getTime(), '2025-12-31'],
    [new Date(2024, 0, 1, 0, 0).getTime(), '2024-01-01'],
  ])('dayKey(%d) is %s', (ms, key) => {
    expect(dayKey(ms)).toBe(key);
  });

  it.each([
    // year, month (0-11), rows, blanks before the 1st, last day
    [2021, 1, 4, 0, 28], // February 2021 starts on a Monday: four full weeks
    [2024, 1, 5, 3, 29], // leap February starts on a Thursday
    [2025, 5, 6, 6, 30], // June 2025 starts on a Sunday: six leading blanks, six rows
    [2025, 2, 6, 5, 31], // March 2025 starts on a Saturday
    [2025, 8, 5, 0, 30], // September 2025 starts on a Monday
  ])('%d-%d has %d rows', (year, month, rows, lead, last) => {
    const grid = monthRows(year, month);
    expect(grid).toHaveLength(rows);
    expect(grid.every((r) => r.length === 7)).toBe(true);
    const flat = grid.flat();
    expect(flat.findIndex((c) => c !== null)).toBe(lead);
    expect(Math.max(...(flat.filter((c) => c !== null) as number[]))).toBe(last);
    expect(flat.filter((c) => c !== null)).toHaveLength(last);
  });

  it('groups cards by local day in list order, leaving out undated ones', () => {
    const at = (d: number, h = 12) => new Date(2025, 2, d, h).getTime();
    const cards = [
      { id: 'a', due_date: at(7) },
      { id: 'b', due_date: null },
      { id: 'c', due_date: 0 },
      { id: 'd', due_date: at(7, 23) },
      { id: 'e', due_date: at(8) },
    ];
    const byDay = cardsByDay(cards);
    expect([...byDay.keys()]).toEqual(['2025-03-07', '2025-03-08']);
    expect(byDay.get('2025-03-07')!.map((c) => c.id)).toEqual(['a', 'd']);
  });

  it('lists only the month, earliest first, marking overdue and today', () => {
    const at = (m: number, d: number, h = 12) => new Date(2025, m, d, h).getTime();
    const cards = [
      { id: 'late', due_date: at(2, 20) },
      { id: 'early', due_date: at(2, 3) },
      { id: 'april', due_date: at(3, 1) },
      { id: 'today', due_date: at(2, 10, 9) },
    ];
    const groups = monthGroups(cards, 2025, 2, '2025-03-10');
    expect(groups.map((g) => [g.key, g.cards.map((c) => c.id), g.overdue, g.today])).toEqual([
      ['2025-03-03', ['early'], true, false],
      ['2025-03-10', ['today'], false, true],
      ['2025-03-20', ['late'], false, false],
    ]);
  });

  it('writes group titles in French, every word capitalised', () => {
    expect(groupTitle(new Date(2025, 2, 7, 12).getTime())).toBe('Vendredi 7 Mars');
    expect(capitaliseWords('mardi 1er avril')).toBe('Mardi 1er Avril');
  });
});

describe('search', () => {
  const cards = [
    { id: '1', title: 'Shipping list', description: null, project_name: 'A', labels: [{ id: 'l1', name: 'Red', color: '#f00' }] },
    { id: '2', title: 'Other', description: 'ship it soon', project_name: 'B', labels: [] },
    { id: '3', title: 'Third', description: 'nothing', project_name: 'A' },
  ];
  const f = (query: string, projectName: string | null = null, labelId: string | null = null) => ({ query, projectName, labelId });
  it.each([
    ['  ship  ', null, null, ['1', '2']],
    ['SHIP', null, null, ['1', '2']],
    ['   ', null, null, []],
    ['   ', 'A', null, ['1', '3']],
    ['ship', 'A', null, ['1']],
    ['', null, 'l1', ['1']],
    ['zzz', null, null, []],
  ])('query %j, project %j, label %j', (q, p, l, ids) => {
    expect(matchCards(cards, f(q, p, l)).map((c) => c.id)).toEqual(ids);
  });

  it('matches an edited card by its new texts once its record is replaced', () => {
    const before = [{ id: '1', title: 'Budget', description: 'old notes', project_name: 'A' }];
    expect(matchCards(before, f('budget')).map((c) => c.id)).toEqual(['1']);
    const after = before.map((c) => ({ ...c, title: 'Invoice', description: 'new notes' }));
    expect(matchCards(after, f('budget'))).toEqual([]);
    expect(matchCards(after, f('new')).map((c) => c.id)).toEqual(['1']);
  });

  it('offers one label per id in order of first occurrence, the last record naming it', () => {
    const choices = labelChoices([
      { labels: [{ id: 'x', name: 'Old', color: '#111111' }, { id: 'y', name: 'Y', color: '#222222' }] },
      {},
      { labels: [{ id: 'x', name: 'New', color: '#333333' }] },
    ]);
    expect(choices).toEqual([
      { id: 'x', name: 'New', color: '#333333' },
      { id: 'y', name: 'Y', color: '#222222' },
    ]);
  });

  it.each([
    [['beta', 'alpha', 'gamma'], 'alpha', ['alpha', 'beta', 'gamma']],
    [['a', 'b', 'c', 'd', 'e'], 'f', ['f', 'a', 'b', 'c', 'd']],
    [['a'], '  b  ', ['b', 'a']],
    [['a'], '   ', ['a']],
  ])('history %j after %j is %j', (before, q, after) => {
    expect(pushHistory(before, q)).toEqual(after);
  });

  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["a", 3, null, {"x":1}, "b", "a"]', ['a', 'b']],
    ['["1","2","3","4","5","6"]', ['1', '2', '3', '4', '5']],
  ])('stored history %j reads as %j', (stored, list) => {
    expect(parseHistory(stored)).toEqual(list);
  });
});

describe('card links', () => {
  it.each([
    ['c1', 'c1'],
    [['c2', 'c3'], 'c2'],
    ['', null],
    [undefined, null],
    [[], null],
    ['a b/c', 'a b/c'],
  ])('%j opens %j', (param, id) => {
    expect(cardLinkId(param as any)).toBe(id);
  });

  it.each([
    [['orvel://card/c16'], 'c16'],
    [['orvel://card/c16/'], 'c16'],
    [['ORVEL://card/c%2016'], 'c 16'],
    [['orvel://card/c16', 'orvel://card/c17'], 'c16'],
    [['orvel://card/'], null],
    [['orvel://card'], null],
    [['orvel://card/a/b'], null],
    [['orvel://card/a%2Fb'], null],
    [['orvel://card/%E0'], null],
    [['orvel://callback?token=t'], null],
    [['orvel://cards/c16'], null],
    [['https://orvel.example/card/c16'], null],
    [['not a url'], null],
    [[], null],
    [null, null],
  ])('the deep link %j opens the card %j', (urls, id) => {
    expect(cardIdFromLink(urls)).toBe(id);
  });
});

describe('share capture', () => {
  const long = 'x'.repeat(300);
  it.each([
    [{ text: '  hello  ' }, 'hello', ''],
    [{ text: 'https://a.example', webUrl: 'https://a.example' }, '', 'https://a.example'],
    [{ text: 'https://a.example', webUrl: 'https://a.example', meta: { title: 'Page' } }, 'Page', 'https://a.example'],
    [{ text: 'see this', webUrl: 'https://a.example' }, 'see this', 'https://a.example'],
    [{ text: long }, 'x'.repeat(200), ''],
    [{ files: [{ path: 'p' }] }, '', ''],
  ])('%j gives title %j and description %j', (content, title, description) => {
    expect(sharedFields(content)).toEqual({ title, description });
  });

  it('never cuts a character in half', () => {
    const text = 'a'.repeat(199) + '😀' + 'b';
    expect(cut(text)).toBe('a'.repeat(199));
  });

  it.each([
    ['T', 'D', 'T\n\nD'],
    ['  ', ' D ', 'D'],
    ['', '', 'Shared file(s)'],
  ])('comment of %j and %j', (t, d, out) => {
    expect(shareComment(t, d, 'Shared file(s)')).toBe(out);
  });

  it.each([
    [[{ id: 'a' }, { id: 'b' }], 'b', 'b'],
    [[{ id: 'a', read_only: true }, { id: 'b' }], 'a', 'b'],
    [[{ id: 'a' }, { id: 'b' }], 'gone', 'a'],
    [[{ id: 'a', read_only: true }, { id: 'b' }], null, 'b'],
    [[{ id: 'a', read_only: true }], 'a', null],
    [[], 'x', null],
  ])('projects %j with %j selected choose %j', (projects, selected, chosen) => {
    expect(chooseShareProject(projects, selected)).toBe(chosen);
  });
});

describe('archives', () => {
  it.each([
    [{ archived_at: 3, updated_at: 2, created_at: 1 }, 3],
    [{ updated_at: 2, created_at: 1 }, 2],
    [{ created_at: 1 }, 1],
    [{}, null],
  ])('%j is dated %j', (card, t) => {
    expect(archivedTime(card)).toBe(t);
  });
});
