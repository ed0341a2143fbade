// The single-sign-on return inside the shell: exchanges the one-time token for a session at the official server.
import { useEffect } from 'react';
import { ActivityIndicator, View } from 'react-native';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { SERVEUR_OFFICIEL, useAuthStore } from '../stores/auth';
import { usePrefsStore } from '../stores/prefs';
import { loadSessionPrefs } from '../queries/prefs';
import i18n, { saveLanguage } from '../i18n';
import { AnswerTimeout, fetchWithin } from '../lib/api';
import { rememberHandledToken, takeSignOnPending, tokenAlreadyHandled } from '../lib/sso';
import type { LoginResponse } from '../lib/types';

// Tokens whose exchange is running or has succeeded in this page.
const guard = new Set<string>();

export const TEXTE_TOKEN_MANQUANT = 'Retour SSO invalide (token manquant)';
export const TEXTE_SSO_ECHOUE = 'SSO échoué';
export const TEXTE_CONNEXION_SSO_ECHOUEE = 'Connexion SSO échouée';

/** An exchange whose whole answer has not arrived by then is given up, as a failed one. */
export const SSO_EXCHANGE_TIMEOUT_MS = 30000;

async function exchange(token: string): Promise<LoginResponse> {
  let answer: { ok: boolean; text: string };
  try {
    answer = await fetchWithin(
      `${SERVEUR_OFFICIEL}/api/auth/sso/validate`,
      { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ token }) },
      SSO_EXCHANGE_TIMEOUT_MS,
    );
  } catch (e) {
    if (e instanceof AnswerTimeout) throw new Error(TEXTE_CONNEXION_SSO_ECHOUEE);
    throw e;
  }
  let data: LoginResponse | null = null;
  try {
    data = JSON.parse(answer.text) as LoginResponse;
  } catch {
    // An answer that is not JSON holds no session.
  }
  if (!answer.ok || !data?.accessToken) throw new Error(data?.error || TEXTE_SSO_ECHOUE);
  return data;
}

export default function SsoCallbackScreen() {
  const router = useRouter();
  const params = useLocalSearchParams<{ token?: string }>();
  const token = typeof params.token === 'string' ? params.token : undefined;

  useEffect(() => {
    if (!token) {
      router.replace({ pathname: '/(auth)/login', params: { error: TEXTE_TOKEN_MANQUANT } });
      return;
    }
    // A token this window has already exchanged (reload, retry after a crash) only restarts the usual road.
    if (tokenAlreadyHandled(token)) {
      router.replace('/');
      return;
    }
    if (guard.has(token)) return;
    // Only a sign-on started from this installation may open a session.
    if (!takeSignOnPending()) {
      router.replace('/');
      return;
    }
    guard.add(token);
    (async () => {
      try {
        const data = await exchange(token);
        rememberHandledToken(token);
        const auth = useAuthStore.getState();
        auth.setServerUrl(SERVEUR_OFFICIEL);
        auth.setToken(data.accessToken!);
        if (data.refreshToken) auth.setRefreshToken(data.refreshToken);
        auth.setUser(data.user ?? null);
        await loadSessionPrefs();
        const language = usePrefsStore.getState().prefs.language;
        if (language) {
          void i18n.changeLanguage(language);
          void saveLanguage(language).catch(() => undefined);
        }
        router.replace('/');
      } catch (e) {
        guard.delete(token);
        const message = (e as Error)?.message || TEXTE_CONNEXION_SSO_ECHOUEE;
        router.replace({ pathname: '/(auth)/login', params: { error: message } });
      }
    })();
  }, [token, router]);

  return (
    <View style={{ flex: 1, backgroundColor: '#A00000', alignItems: 'center', justifyContent: 'center' }}>
      <ActivityIndicator size="large" color="#fff" />
    </View>
  );
}
