import { describe, expect, it } from 'vitest';

// Screens' tests import these modules as they are, without mocking the router
// or the native layers: they must load on their own.
describe('non-visual modules load alone', () => {
  it.each([
    ['../cotisation', 'garderLectureSeule'],
    ['../api', 'makeApi'],
    ['../links', 'ouvrirLien'],
    ['../dialogs', 'chooseAsync'],
    ['../toast', 'showToast'],
    ['../storage', 'persistedOptions'],
    ['../../stores/auth', 'useAuthStore'],
    ['../../stores/cotisation', 'useCotisationStore'],
    ['../../stores/prefs', 'usePrefsStore'],
  ])('%s', async (path, name) => {
    const mod = await import(/* @vite-ignore */ path);
    expect(typeof mod[name]).toBe('function');
  });
});
