import { afterEach, expect, it } from 'vitest';
import i18n from './index';

afterEach(async () => {
  await i18n.changeLanguage('en');
});

it.each(['fr', 'ko', 'pt', 'en'])('the page is marked as %s once the interface speaks it', async (lng) => {
  await i18n.changeLanguage(lng);
  expect(document.documentElement.lang).toBe(lng);
});
