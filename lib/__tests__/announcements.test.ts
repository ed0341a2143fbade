import { beforeEach, describe, expect, it, vi } from 'vitest';

const store = new Map<string, string>();
let failing = false;
vi.mock('@react-native-async-storage/async-storage', () => {
  const guard = () => {
    if (failing) throw new Error('storage unavailable');
  };
  return {
    default: {
      getItem: async (k: string) => (guard(), store.has(k) ? store.get(k)! : null),
      setItem: async (k: string, v: string) => (guard(), void store.set(k, v)),
    },
  };
});

import {
  cutUnits,
  fetchAnnouncements,
  mainButtonLabel,
  markAnnouncementSeen,
  nextUnseenAnnouncement,
  normalizeAnnouncement,
  stripInvisible,
} from '../announcements';

beforeEach(() => {
  store.clear();
  failing = false;
  vi.unstubAllGlobals();
});

describe('stripInvisible', () => {
  it.each([
    ['C0 and C1 controls', 'a\u0000b\u0009c\u001fd\u007fe\u0085f\u009f', 'abcdef'],
    ['soft hyphen, grapheme joiner, Arabic mark', 'in\u00advi\u034fsi\u061cble', 'invisible'],
    ['Mongolian selectors', 'x\u180by\u180fz', 'xyz'],
    ['zero-width and direction marks', '\u200bA\u200c\u200d\u200e\u200fB', 'AB'],
    ['separators and overrides', 'a\u2028b\u2029c\u202ad\u202ee', 'abcde'],
    ['word joiner to nominal digit shapes', 'a\u2060b\u2066c\u206fd', 'abcd'],
    ['Hangul fillers', '\u3164a\uffa0b', 'ab'],
    ['variation selectors 1 to 14', 'a\ufe00b\ufe0dc', 'abc'],
    ['byte-order mark', '\ufeffabc', 'abc'],
    ['interlinear annotation', 'a\ufff9b\ufffbc', 'abc'],
    ['tag characters', 'flag\u{e0067}\u{e007f}', 'flag'],
    ['variation selectors 17 to 256', 'a\u{e0100}b\u{e01ef}c', 'abc'],
    ['visible neighbours of the ranges stay', '\u00ac\u00ae\u180a\u2010\u2027\u202f\u2070\ufe10\ufffc', '\u00ac\u00ae\u180a\u2010\u2027\u202f\u2070\ufe10\ufffc'],
  ])('drops %s', (_name, input, want) => {
    expect(stripInvisible(input)).toBe(want);
  });

  it.each([
    ['a heart keeps its emoji selector', '\u2764\ufe0f', '\u2764\ufe0f'],
    ['a text selector after a base', '\u2764\ufe0e', '\u2764\ufe0e'],
    ['a selector at the start', '\ufe0fabc', 'abc'],
    ['a second selector', '\u2764\ufe0f\ufe0f\ufe0e', '\u2764\ufe0f'],
    ['a selector after dropped characters counts the base before them', '\u2764\u200b\ufe0f', '\u2764\ufe0f'],
    ['a selector after dropped characters at the start', '\u200b\ufe0fa', 'a'],
    ['an unpaired surrogate is kept', 'a\ud800b', 'a\ud800b'],
  ])('%s', (_name, input, want) => {
    expect(stripInvisible(input)).toBe(want);
  });
});

describe('normalizeAnnouncement', () => {
  const base = { id: 'x', title: 'Title', body: 'Body' };

  it.each([
    ['null', null],
    ['an array', [base]],
    ['a number id', { ...base, id: 1 }],
    ['no body', { id: 'x', title: 'T' }],
    ['a title of zero-width spaces', { ...base, title: '\u200b\u200b' }],
    ['an id of spaces', { ...base, id: '   ' }],
  ])('drops %s', (_name, entry) => {
    expect(normalizeAnnouncement(entry)).toBeNull();
  });

  it('keeps paragraphs in the body, drops carriage returns, and makes one space of breaks elsewhere', () => {
    const a = normalizeAnnouncement({
      id: 'p\n1',
      title: 'New\r\nfeature\tnow',
      body: '  First paragraph.\r\n\r\nSecond\u200b paragraph.\n',
      cta_label: 'Read\n\nmore',
    });
    expect(a).toEqual({ id: 'p 1', title: 'New feature now', body: 'First paragraph.\n\nSecond paragraph.', cta_label: 'Read more' });
  });

  it('removes a right-to-left override from the title', () => {
    expect(normalizeAnnouncement({ ...base, title: 'abc\u202edef' })?.title).toBe('abcdef');
  });

  it.each([
    ['id', 100],
    ['title', 200],
    ['body', 1000],
    ['date', 40],
    ['cta_label', 50],
  ] as const)('cuts %s at %i units after cleaning', (field, max) => {
    const a = normalizeAnnouncement({ ...base, [field]: '\u200b'.repeat(10) + 'x'.repeat(max + 5) });
    expect(a?.[field]).toBe('x'.repeat(max));
  });

  it.each([
    ['an emoji that would be split is left out whole', 'a' + '\u{1F600}'.repeat(5), 'a' + '\u{1F600}'.repeat(3)],
    ['a cut between two pairs keeps both', 'ab' + '\u{1F600}'.repeat(4), 'ab' + '\u{1F600}'.repeat(3)],
    ['plain text cut at 8', '123456789', '12345678'],
  ])('icon: %s', (_name, icon, want) => {
    const a = normalizeAnnouncement({ ...base, icon });
    expect(a?.icon).toBe(want);
    expect(a!.icon!.length).toBeLessThanOrEqual(8);
  });

  it('never ends the body inside a surrogate pair', () => {
    const body = 'x'.repeat(999) + '\u{1F389}';
    expect(normalizeAnnouncement({ ...base, body })?.body).toBe('x'.repeat(999));
    expect(cutUnits('ab\u{1F389}', 3)).toBe('ab');
  });

  it.each([
    ['https', 'https://orvel.example/news', 'https://orvel.example/news'],
    ['http, kept as written', ' HTTP://Orvel.example/a b ', 'HTTP://Orvel.example/a b'],
    ['mailto', 'mailto:team@orvel.example', undefined],
    ['a relative address', '/news', undefined],
    ['null', null, undefined],
  ])('cta_url %s', (_name, cta_url, want) => {
    const a = normalizeAnnouncement({ ...base, cta_url })!;
    expect(a.cta_url).toBe(want);
    expect(mainButtonLabel(a)).toBe(want ? 'En savoir plus' : 'OK');
  });

  it('keeps only the three types, and optional fields only when not empty', () => {
    expect(normalizeAnnouncement({ ...base, type: 'update', date: ' 2026-06-13 ' })).toEqual({ ...base, type: 'update', date: '2026-06-13' });
    expect(normalizeAnnouncement({ ...base, type: 'Update', date: '\u200b', icon: '', cta_label: 3 })).toEqual(base);
    expect(mainButtonLabel({ ...base, cta_label: 'Voir', cta_url: 'https://x.example' })).toBe('Voir');
  });
});

function feed(body: string, headers: Record<string, string> = { 'Content-Type': 'application/json' }, status = 200) {
  const fetchMock = vi.fn(async () => new Response(body, { status, headers }));
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const entries = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `a${i + 1}`, title: `T${i + 1}`, body: 'B' }));

describe('fetchAnnouncements', () => {
  it('asks for JSON with no other header', async () => {
    const f = feed(JSON.stringify(entries(1)));
    await fetchAnnouncements('https://web.example/announcements.json');
    const [url, init] = f.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('https://web.example/announcements.json');
    expect(init.headers).toEqual({ Accept: 'application/json' });
    expect(init.signal).toBeInstanceOf(AbortSignal);
  });

  it.each([
    ['an array', JSON.stringify(entries(2)), { 'Content-Type': 'application/json' }, 2],
    ['an object with announcements', JSON.stringify({ announcements: entries(2) }), { 'Content-Type': 'application/json' }, 2],
    ['JSON in capitals with a charset', JSON.stringify(entries(1)), { 'Content-Type': 'APPLICATION/JSON; charset=UTF-8' }, 1],
    ['text/plain', JSON.stringify(entries(1)), { 'Content-Type': 'text/plain' }, 0],
    ['no content type', JSON.stringify(entries(1)), {}, 0],
    ['a declared length above the limit', JSON.stringify(entries(1)), { 'Content-Type': 'application/json', 'Content-Length': '204801' }, 0],
    ['a declared length at the limit', JSON.stringify(entries(1)), { 'Content-Type': 'application/json', 'Content-Length': '204800' }, 1],
    ['a declared length that is not a number', JSON.stringify(entries(1)), { 'Content-Type': 'application/json', 'Content-Length': 'lots' }, 1],
    ['invalid JSON', '[{"id":', { 'Content-Type': 'application/json' }, 0],
    ['an object without the array', JSON.stringify({ items: entries(1) }), { 'Content-Type': 'application/json' }, 0],
    ['a string', JSON.stringify('news'), { 'Content-Type': 'application/json' }, 0],
  ])('%s', async (_name, body, headers, count) => {
    feed(body, headers);
    expect(await fetchAnnouncements()).toHaveLength(count);
  });

  it('refuses a text longer than 204800 units, and takes one of exactly that length', async () => {
    const one = JSON.stringify(entries(1));
    feed(one + ' '.repeat(204800 - one.length + 1));
    expect(await fetchAnnouncements()).toEqual([]);
    feed(one + ' '.repeat(204800 - one.length));
    expect(await fetchAnnouncements()).toHaveLength(1);
  });

  it('examines only the first 20 entries, valid or not', async () => {
    const list: unknown[] = [...Array(20).fill(null), { id: 'late', title: 'T', body: 'B' }];
    feed(JSON.stringify(list));
    expect(await fetchAnnouncements()).toEqual([]);
    feed(JSON.stringify(entries(25)));
    expect((await fetchAnnouncements()).map((a) => a.id)).toEqual(entries(20).map((e) => e.id));
  });

  it.each([
    ['a refused status', () => feed(JSON.stringify(entries(1)), { 'Content-Type': 'application/json' }, 500)],
    ['a network failure', () => vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))))],
  ])('%s gives an empty list', async (_name, install) => {
    install();
    expect(await fetchAnnouncements()).toEqual([]);
  });

  it('gives up after 5 s while the body is still being read', async () => {
    vi.useFakeTimers();
    try {
      vi.stubGlobal(
        'fetch',
        vi.fn(async (_url: string, init: RequestInit) => {
          const stream = new ReadableStream({
            start(c) {
              c.enqueue(new TextEncoder().encode('['));
              init.signal?.addEventListener('abort', () => c.error(new DOMException('aborted', 'AbortError')));
            },
          });
          return new Response(stream, { headers: { 'Content-Type': 'application/json' } });
        }),
      );
      const pending = fetchAnnouncements();
      await vi.advanceTimersByTimeAsync(5000);
      expect(await pending).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the seen list and the choice', () => {
  it('keeps the 200 most recently added ids, an id already present keeping its place', async () => {
    for (let i = 1; i <= 250; i++) await markAnnouncementSeen(`id${i}`);
    await markAnnouncementSeen('id100');
    const seen = JSON.parse(store.get('announcements-seen')!);
    expect(seen).toHaveLength(200);
    expect(seen[0]).toBe('id51');
    expect(seen[199]).toBe('id250');
  });

  it('reads a damaged list as empty', async () => {
    store.set('announcements-seen', '{"not":"a list"}');
    await markAnnouncementSeen('a');
    expect(JSON.parse(store.get('announcements-seen')!)).toEqual(['a']);
  });

  it('a first run marks everything seen and shows nothing; later the first unseen one, one per start', async () => {
    feed(JSON.stringify(entries(2)));
    expect(await nextUnseenAnnouncement()).toBeNull();
    expect(store.get('announcements-initialised')).toBe('1');
    expect(JSON.parse(store.get('announcements-seen')!)).toEqual(['a1', 'a2']);

    feed(JSON.stringify([...entries(4)]));
    expect((await nextUnseenAnnouncement())?.id).toBe('a3');
    await markAnnouncementSeen('a3');
    feed(JSON.stringify([...entries(4)]));
    expect((await nextUnseenAnnouncement())?.id).toBe('a4');
  });

  it('an empty or unreachable feed waits for the first run', async () => {
    feed('[]');
    expect(await nextUnseenAnnouncement()).toBeNull();
    expect(store.has('announcements-initialised')).toBe(false);
    expect(store.has('announcements-seen')).toBe(false);
  });

  it('a storage error shows nothing and leaves the list alone', async () => {
    store.set('announcements-initialised', '1');
    store.set('announcements-seen', '["a1"]');
    feed(JSON.stringify(entries(2)));
    failing = true;
    expect(await nextUnseenAnnouncement()).toBeNull();
    await markAnnouncementSeen('a2');
    failing = false;
    expect(store.get('announcements-seen')).toBe('["a1"]');
  });
});
