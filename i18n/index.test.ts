// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const storage = vi.hoisted(() => ({
  getItem: vi.fn<(key: string) => Promise<string | null>>(),
  setItem: vi.fn<(key: string, value: string) => Promise<void>>(),
}));

vi.mock('@react-native-async-storage/async-storage', () => ({ default: storage }));

import i18n, { LANGUAGES, loadSavedLanguage, saveLanguage } from './index';

beforeEach(async () => {
  storage.getItem.mockReset();
  storage.setItem.mockReset();
  await i18n.changeLanguage('en');
});

afterEach(async () => {
  await i18n.changeLanguage('en');
});

describe('translation instance', () => {
  it('starts in English with English as fallback', () => {
    expect(i18n.language).toBe('en');
    expect(i18n.options.fallbackLng).toEqual(['en']);
    expect(i18n.t('tabs.tasks')).toBe('Tasks');
  });

  it('switches every lookup when the language changes', async () => {
    await i18n.changeLanguage('ko');
    expect(i18n.language).toBe('ko');
    expect(i18n.t('tabs.tasks')).toBe('할 일');
  });

  type Row = [string, string, string, Record<string, unknown> | undefined, unknown];
  it.each<Row>([
    ['a text of the current language', 'fr', 'tabs.calendar', undefined, 'Calendrier'],
    ['a code with a region, under its base code', 'fr-FR', 'tabs.calendar', undefined, 'Calendrier'],
    ['a code without a dictionary, from English', 'de', 'tabs.calendar', undefined, 'Calendar'],
    ['a key no dictionary holds, with a default', 'ko', 'notifications.archiveAllTitle', { defaultValue: 'Tout archiver' }, 'Tout archiver'],
    ['a key no dictionary holds, without a default', 'pt', 'orgs.inviteSent', undefined, 'orgs.inviteSent'],
    ['a default text is interpolated too', 'en', 'cardDetail.activity_unknown_kind', { defaultValue: '{{user}} did {{what}}', user: 'Bob' }, 'Bob did {{what}}'],
    ['an unknown activity kind falls back to the default row', 'en', 'cardDetail.activity_archived', { defaultValue: i18n.t('cardDetail.activity_default', { user: 'Alice Martin' }) }, 'Alice Martin updated the card'],
    ['a placeholder not supplied stays as written', 'en', 'cardDetail.activity_checklist_created', { user: 'Alice' }, 'Alice created the checklist "{{title}}"'],
    ['a placeholder given as null is empty', 'en', 'archives.archivedOn', { date: null }, 'Archived '],
    ['a placeholder given as empty is empty', 'en', 'archives.archivedOn', { date: '' }, 'Archived '],
    ['values are inserted without escaping', 'en', 'projects.confirmDelete', { name: '<b>R&D</b> "x"' }, 'Delete "<b>R&D</b> "x"" permanently?'],
    ['a value that looks like a placeholder is not filled again', 'en', 'projectSettings.removeConfirm', { name: '{{name}}' }, 'Remove {{name}} from project?'],
    ['count is an ordinary value, one text for every count', 'en', 'notifications.minutesAgo', { count: 1 }, '1m ago'],
    ['count is an ordinary value, one text for every count', 'fr', 'notifications.hoursAgo', { count: 5 }, 'il y a 5 h'],
    ['an array leaf asked for as structured values', 'ko', 'calendar.days', { returnObjects: true }, ['월', '화', '수', '목', '금', '토', '일']],
    ['an array leaf from English for a code without a dictionary', 'de', 'calendarPicker.dayInitials', { returnObjects: true }, ['M', 'T', 'W', 'T', 'F', 'S', 'S']],
    ['a nested record key', 'fr', 'orgs.roles.owner', undefined, 'Propriétaire'],
  ])('%s', async (_name, lang, key, options, expected) => {
    await i18n.changeLanguage(lang);
    expect(i18n.t(key, options as never)).toEqual(expected);
  });

  it('keeps unsupplied placeholders in every language', async () => {
    for (const lang of ['en', 'fr', 'ko', 'pt']) {
      await i18n.changeLanguage(lang);
      const text = i18n.t('cardDetail.activity_item_completed', { user: 'Bob' });
      expect(text, lang).toContain('{{text}}');
      expect(text, lang).toContain('Bob');
    }
  });
});

describe('LANGUAGES', () => {
  it('offers the four languages in order, with their names and flags', () => {
    expect(LANGUAGES).toEqual([
      { code: 'en', label: 'English', flag: '🇬🇧' },
      { code: 'fr', label: 'Français', flag: '🇫🇷' },
      { code: 'ko', label: '한국어', flag: '🇰🇷' },
      { code: 'pt', label: 'Português', flag: '🇵🇹' },
    ]);
  });
});

describe('loadSavedLanguage', () => {
  it.each<[string, () => Promise<string | null>, string]>([
    ['a saved "fr" gives fr', async () => 'fr', 'fr'],
    ['a saved "ko" gives ko', async () => 'ko', 'ko'],
    ['a saved "pt" gives pt', async () => 'pt', 'pt'],
    ['nothing saved gives en', async () => null, 'en'],
    ['a saved "de" gives en', async () => 'de', 'en'],
    ['a saved "fr-FR" gives en', async () => 'fr-FR', 'en'],
    ['a saved "FR" gives en', async () => 'FR', 'en'],
    ['a read that fails gives en', async () => Promise.reject(new Error('storage broken')), 'en'],
    [
      'a read that throws at once gives en',
      () => {
        throw new Error('no storage');
      },
      'en',
    ],
  ])('%s', async (_name, read, expected) => {
    storage.getItem.mockImplementation(read);
    await expect(loadSavedLanguage()).resolves.toBe(expected);
    expect(storage.getItem).toHaveBeenCalledWith('orvel-language');
  });
});

describe('saveLanguage', () => {
  it('writes the code under orvel-language', async () => {
    storage.setItem.mockResolvedValue(undefined);
    await saveLanguage('ko');
    expect(storage.setItem).toHaveBeenCalledWith('orvel-language', 'ko');
  });

  it('lets a failed write reach the caller', async () => {
    const failure = new Error('quota exceeded');
    storage.setItem.mockRejectedValue(failure);
    await expect(saveLanguage('fr')).rejects.toBe(failure);
  });

  it('saves whatever code it is given, even one without a dictionary', async () => {
    storage.setItem.mockResolvedValue(undefined);
    await saveLanguage('de');
    expect(storage.setItem).toHaveBeenCalledWith('orvel-language', 'de');
  });
});
