// @vitest-environment node
import { describe, expect, it } from 'vitest';

import en from './en';
import fr from './fr';
import ko from './ko';
import pt from './pt';
import { ARRAY_LENGTHS, LEAF_PATHS, MULTILINE_PATHS } from './__tests__/keys';

type Leaf = string | readonly string[];

const DICTIONARIES: Record<string, unknown> = { en, fr, ko, pt };
const LANGS = Object.keys(DICTIONARIES);

function leaves(node: unknown, prefix = ''): Array<[string, Leaf]> {
  if (typeof node === 'string' || Array.isArray(node)) return [[prefix, node as Leaf]];
  return Object.entries(node as Record<string, unknown>).flatMap(([k, v]) =>
    leaves(v, prefix ? `${prefix}.${k}` : k),
  );
}

function texts(leaf: Leaf): readonly string[] {
  return typeof leaf === 'string' ? [leaf] : leaf;
}

function placeholders(leaf: Leaf): string[] {
  const names = texts(leaf).flatMap((t) => [...t.matchAll(/\{\{\s*([^}]+?)\s*\}\}/g)].map((m) => m[1]));
  return [...new Set(names)].sort();
}

const LEAVES: Record<string, Map<string, Leaf>> = Object.fromEntries(
  LANGS.map((l) => [l, new Map(leaves(DICTIONARIES[l]))]),
);

// Keys that screens read with a default text of their own; no dictionary may
// hold them, or the default would never show.
const KEYS_WITHOUT_ENTRY = [
  'notifications.archiveAllTitle',
  'notifications.archiveAllMsg',
  'notifications.archiveAll',
  'notifications.inbox',
  'notifications.archives',
  'notifications.archiveEmpty',
  'orgs.inviteSent',
];

// The texts that name the maker, in every language.
const MAKER_TEXTS = [
  'auth.ssoButton',
  'auth.ssoFailed',
  'settings.ssoAccount',
  'settings.ssoAccountNote',
  'settings.communityAiTitle',
  'settings.communityAiDesc',
  'settings.deleteAccountWarning',
  'admin.manageAccount',
  'admin.copyright',
  'orgs.orgNamePlaceholder',
  'cotisation.reserve',
  'cotisation.refusRequise',
];

// The English texts that name the product.
const PRODUCT_TEXTS_EN = [
  'onboarding.orvel.title',
  'onboarding.orvel.body',
  'onboarding.columns.intro',
  'telechargement.titre',
];

describe.each(LANGS)('dictionary %s', (lang) => {
  const dict = LEAVES[lang];

  it('has exactly the 533 leaves of the key list, in its order', () => {
    expect(LEAF_PATHS).toHaveLength(533);
    expect([...dict.keys()]).toEqual(LEAF_PATHS);
  });

  it('has the 22 groups in order', () => {
    const groups = [...new Set(LEAF_PATHS.map((p) => p.split('.')[0]))];
    expect(groups).toHaveLength(22);
    expect(Object.keys(DICTIONARIES[lang] as object)).toEqual(groups);
  });

  it('holds no empty text', () => {
    const empty = [...dict].filter(([, leaf]) => texts(leaf).some((t) => typeof t !== 'string' || t.trim() === ''));
    expect(empty.map(([k]) => k)).toEqual([]);
  });

  it('has arrays only where expected, with their lengths', () => {
    const arrays = Object.fromEntries(
      [...dict].filter(([, leaf]) => Array.isArray(leaf)).map(([k, leaf]) => [k, leaf.length]),
    );
    expect(arrays).toEqual(ARRAY_LENGTHS);
  });

  it('writes line breaks only in the paragraph texts', () => {
    const multiline = [...dict].filter(([, leaf]) => texts(leaf).some((t) => t.includes('\n'))).map(([k]) => k);
    expect(multiline.sort()).toEqual([...MULTILINE_PATHS].sort());
  });

  it('writes the onboarding bodies as two paragraphs', () => {
    for (const key of MULTILINE_PATHS.filter((k) => k.startsWith('onboarding.'))) {
      const paragraphs = (dict.get(key) as string).split('\n\n');
      expect(paragraphs, key).toHaveLength(2);
      expect(paragraphs.every((p) => p.trim().length > 0), key).toBe(true);
    }
  });

  it('holds none of the keys whose readers pass their own default', () => {
    for (const key of KEYS_WITHOUT_ENTRY) expect(dict.has(key), key).toBe(false);
  });

  it('names the maker in exactly the expected texts', () => {
    const naming = [...dict].filter(([, leaf]) => texts(leaf).some((t) => t.includes('Marrowvale'))).map(([k]) => k);
    expect(naming.sort()).toEqual([...MAKER_TEXTS].sort());
  });

  it('keeps the year placeholder in the copyright line', () => {
    expect(placeholders(dict.get('admin.copyright')!)).toEqual(['year']);
  });
});

describe('placeholders', () => {
  it('are the same names in every language, key by key', () => {
    const mismatches = LEAF_PATHS.flatMap((key) => {
      const expected = placeholders(LEAVES.en.get(key)!).join(',');
      return LANGS.filter((lang) => placeholders(LEAVES[lang].get(key)!).join(',') !== expected).map(
        (lang) => `${lang} ${key}`,
      );
    });
    expect(mismatches).toEqual([]);
  });

  it.each([
    ['cardDetail.activity_checklist_created', ['title', 'user']],
    ['settings.communityAiQuota', ['limit', 'remaining']],
    ['telechargement.pourPlateforme', ['plateforme']],
    ['notifications.daysAgo', ['count']],
    ['tabs.tasks', []],
  ])('%s uses %j', (key, names) => {
    expect(placeholders(LEAVES.en.get(key)!)).toEqual(names);
  });
});

describe('texts given for particular keys', () => {
  it.each([
    ['en', 'calendar.months', ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December']],
    ['ko', 'calendar.months', ['1월', '2월', '3월', '4월', '5월', '6월', '7월', '8월', '9월', '10월', '11월', '12월']],
    ['en', 'calendar.days', ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']],
    ['fr', 'calendar.days', ['Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam', 'Dim']],
    ['pt', 'calendar.days', ['Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sáb', 'Dom']],
    ['en', 'calendarPicker.dayInitials', ['M', 'T', 'W', 'T', 'F', 'S', 'S']],
    ['en', 'tabs.notifications', 'Notifs'],
    ['en', 'tabs.settings', 'Profile'],
    ['en', 'auth.tagline', 'Do it.'],
    ['en', 'projects.confirmDelete', 'Delete "{{name}}" permanently?'],
    ['en', 'admin.changeRoleConfirm', 'Set {{name}} as "{{role}}"?'],
    ['en', 'cardDetail.activity_default', '{{user}} updated the card'],
    ['en', 'cardDetail.activity_attachment_added', '{{user}} added "{{filename}}"'],
    ['en', 'cotisation.refusRequise', 'This feature is reserved for Marrowvale members.'],
    ['en', 'telechargement.titre', 'Download orvel'],
  ])('%s %s', (lang, key, expected) => {
    expect(LEAVES[lang].get(key)).toEqual(expected);
  });

  it('gives a one-syllable Korean tagline and one-syllable Korean day names', () => {
    const syllables = (s: string) => [...s].filter((c) => /[\uAC00-\uD7A3]/.test(c)).length;
    expect(syllables(LEAVES.ko.get('auth.tagline') as string)).toBe(1);
    for (const day of LEAVES.ko.get('calendar.days') as string[]) expect(syllables(day)).toBe(1);
  });

  it('names the product in exactly four English texts', () => {
    const naming = [...LEAVES.en].filter(([, leaf]) => texts(leaf).some((t) => /orvel/i.test(t))).map(([k]) => k);
    expect(naming.sort()).toEqual([...PRODUCT_TEXTS_EN].sort());
  });

  it('names the author and the year of the method in every language', () => {
    for (const lang of LANGS) {
      const body = LEAVES[lang].get('onboarding.gtd.body') as string;
      expect(body, lang).toMatch(/2001/);
      expect(body, lang).toMatch(/David Allen|데이비드 앨런/);
    }
  });
});
