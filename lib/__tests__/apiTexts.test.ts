import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import i18n from '../../i18n';
import { makeApi } from '../api';
import { useAuthStore } from '../../stores/auth';
import { useToastStore } from '../../stores/toast';
import { installScriptedFetch, json, settle, type Answer } from './scriptedFetch';

// Refusal toasts follow the interface language; the call function's own texts stay French.
let toasts: string[];
beforeEach(() => {
  vi.useFakeTimers();
  toasts = [];
  useToastStore.setState({ show: (m: string) => void toasts.push(m) });
  useAuthStore.setState({ token: 't', refreshToken: null, serverUrl: 'http://srv.test' });
});
afterEach(async () => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  await i18n.changeLanguage('en');
});

describe('toast texts by language', () => {
  const refusal = json(403, { error: 'membership_required' });
  const shared = json(403, { error: 'shared_project_requires_membership' });
  it.each([
    { lang: 'en', answers: [refusal], text: 'This feature is reserved for Marrowvale members.' },
    { lang: 'en', answers: [shared], text: 'This shared project is read-only: none of its owners has an up-to-date membership.' },
    { lang: 'fr', answers: [refusal], text: i18n.getFixedT('fr')('cotisation.refusRequise') },
    { lang: 'ko', answers: [{ status: 403, body: '' }], text: 'Accès refusé' },
    { lang: 'pt', answers: [{ status: 401 }], text: 'Session expirée, reconnecte-toi' },
    { lang: 'ko', answers: ['network', 'network', 'network', 'network'], text: 'Erreur réseau, réessaie' },
  ] as { lang: string; answers: Answer[]; text: string }[])('$lang: $text', async ({ lang, answers, text }) => {
    await i18n.changeLanguage(lang);
    installScriptedFetch({ api: answers });
    await settle(makeApi('http://srv.test', 't')('GET', '/api/x'));
    expect(toasts).toEqual([text]);
  });

  it('the French refusal is a real translation', () => {
    expect(i18n.getFixedT('fr')('cotisation.refusRequise')).not.toBe('This feature is reserved for Marrowvale members.');
  });
});
