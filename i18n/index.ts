import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import AsyncStorage from '@react-native-async-storage/async-storage';

import en from './en';
import fr from './fr';
import ko from './ko';
import pt from './pt';

export type LanguageCode = 'en' | 'fr' | 'ko' | 'pt';

export interface Language {
  code: LanguageCode;
  label: string;
  flag: string;
}

// The languages offered on the language page, in the order shown there.
export const LANGUAGES: readonly Language[] = [
  { code: 'en', label: 'English', flag: '\u{1F1EC}\u{1F1E7}' },
  { code: 'fr', label: 'Français', flag: '\u{1F1EB}\u{1F1F7}' },
  { code: 'ko', label: '한국어', flag: '\u{1F1F0}\u{1F1F7}' },
  { code: 'pt', label: 'Português', flag: '\u{1F1F5}\u{1F1F9}' },
];

export const LANGUAGE_STORAGE_KEY = 'orvel-language';

export const DEFAULT_LANGUAGE: LanguageCode = 'en';

export const resources = {
  en: { translation: en },
  fr: { translation: fr },
  ko: { translation: ko },
  pt: { translation: pt },
} as const;

export function isLanguageCode(value: unknown): value is LanguageCode {
  return LANGUAGES.some((l) => l.code === value);
}

// The page's one instance; react-i18next's hook and provider use it too.
const i18n = i18next;

i18n.use(initReactI18next).init({
  resources,
  lng: DEFAULT_LANGUAGE,
  fallbackLng: DEFAULT_LANGUAGE,
  // The dictionaries are in memory: set up synchronously so that the very
  // first render (and code outside React) already gets texts.
  initAsync: false,
  keySeparator: '.',
  nsSeparator: ':',
  returnNull: false,
  returnEmptyString: false,
  interpolation: {
    prefix: '{{',
    suffix: '}}',
    // Texts are rendered as plain text, never as markup.
    escapeValue: false,
    skipOnVariables: true,
  },
  // A placeholder the caller does not supply at all stays in the text as
  // written (an activity without its title still reads sensibly); one given
  // as null or empty becomes the empty text.
  missingInterpolationHandler: (_text, match, options) => {
    const name = String(match[1]).trim();
    if (options && Object.prototype.hasOwnProperty.call(options, name)) return '';
    return match[0];
  },
  react: { useSuspense: false },
});

// The page names the language of its texts: screen readers and the desktop shell's own notices follow it.
function markPageLanguage(lng: string): void {
  if (typeof document !== 'undefined' && lng) document.documentElement.lang = lng;
}
i18n.on('languageChanged', markPageLanguage);
markPageLanguage(i18n.language);

/**
 * The language saved on this device, or English when none is saved, the
 * saved value is not one of ours, or the storage cannot be read. Never rejects.
 */
export async function loadSavedLanguage(): Promise<LanguageCode> {
  try {
    const saved = await AsyncStorage.getItem(LANGUAGE_STORAGE_KEY);
    return isLanguageCode(saved) ? saved : DEFAULT_LANGUAGE;
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

/**
 * Saves the chosen code on this device. A failed write rejects, so that the
 * caller does not go on to the next steps of that change.
 */
export async function saveLanguage(code: string): Promise<void> {
  await AsyncStorage.setItem(LANGUAGE_STORAGE_KEY, code);
}

export default i18n;
