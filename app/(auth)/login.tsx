// The sign-in screen: single sign-on everywhere, and a password sign-in to one's own server inside the shell.
import { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Image, Pressable, ScrollView, Text, TextInput, View } from 'react-native';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { useFieldText, type FieldText } from '../../lib/fieldText';
import { useAuthStore } from '../../stores/auth';
import { usePrefsStore } from '../../stores/prefs';
import { loadSessionPrefs } from '../../queries/prefs';
import i18n, { saveLanguage } from '../../i18n';
import { iconTransparent } from '../../lib/appConfig';
import { PUBLIC_WEB, SSO_LOGIN_URL } from '../../lib/settings';
import { estDansShell, openUrl } from '../../lib/shell';
import { SSO_REDIRECT_DESKTOP, markSignOnPending, ssoLoginAddress, takeSignOnPending } from '../../lib/sso';
import type { LoginResponse } from '../../lib/types';
import { fadedText } from '../../lib/theme';

export const SSO_REDIRECT_WEB = `${PUBLIC_WEB}/callback`;
export const TEXTE_SERVEUR_INACCESSIBLE = 'Serveur inaccessible';
export const TEXTE_ERREUR = 'Erreur';
/** A server that accepts the connection and never answers is given up after this long, as an unreachable one. */
export const SIGN_IN_TIMEOUT_MS = 30000;

/** The typed server address as the session stores it: without trailing slashes, which would double in paths. */
export function serverAddressOf(typed: string): string {
  return typed.replace(/\/+$/, '');
}

/** The server address given by the hosting page, read once. */
export const INJECTED_SERVER_URL: string = (() => {
  const injected = (globalThis as { __ORVEL_SERVER_URL__?: unknown }).__ORVEL_SERVER_URL__;
  return typeof injected === 'string' ? injected : '';
})();

const RED = '#A00000';
// The captions' faded white, made just opaque enough to read on the red.
const WHITE_60 = fadedText('#FFFFFF', RED, 0.6);

function messageOf(e: unknown): string {
  if (typeof e === 'string') return e;
  return (e as Error)?.message ?? '';
}

function decodeParam(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** Posts the credentials and reads the answer by the sign-in screen's rules; throws the text to show. */
export async function signInWithPassword(
  serverUrl: string,
  email: string,
  password: string,
  timeoutMs: number = SIGN_IN_TIMEOUT_MS,
): Promise<LoginResponse> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  let res: Response;
  let text: string;
  try {
    res = await fetch(`${serverUrl}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password }),
      signal: controller.signal,
    });
    text = await res.text();
  } catch (e) {
    if (controller.signal.aborted) throw new Error(TEXTE_SERVEUR_INACCESSIBLE);
    throw e;
  } finally {
    clearTimeout(timer);
  }
  if (text.includes('<!DOCTYPE') || text.includes('<html')) throw new Error(TEXTE_SERVEUR_INACCESSIBLE);
  let data: LoginResponse;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(text || TEXTE_ERREUR);
  }
  if (!res.ok || !data?.accessToken) throw new Error(data?.error || text);
  return data;
}

function Field(props: {
  label: string;
  a11y: string;
  /** A controlled text, or a field that keeps its own (typing then renders nothing else). */
  value?: string;
  field?: FieldText;
  onChangeText?: (v: string) => void;
  placeholder: string;
  keyboardType?: 'url' | 'email-address';
  secure?: boolean;
  onSubmit: () => void;
}) {
  return (
    <View style={{ gap: 6 }}>
      <Text style={{ fontSize: 11, color: WHITE_60, letterSpacing: 1 }}>{props.label}</Text>
      <TextInput
        accessibilityLabel={props.a11y}
        ref={props.field?.ref}
        value={props.value}
        defaultValue={props.field?.read()}
        onChangeText={props.field?.onChangeText ?? props.onChangeText}
        placeholder={props.placeholder}
        placeholderTextColor="rgba(255,255,255,0.4)"
        autoCapitalize="none"
        autoCorrect={false}
        keyboardType={props.keyboardType}
        secureTextEntry={props.secure}
        onSubmitEditing={props.onSubmit}
        returnKeyType="go"
        style={{
          borderWidth: 1,
          borderColor: 'rgba(255,255,255,0.3)',
          borderRadius: 12,
          fontSize: 16,
          color: '#FFFFFF',
          backgroundColor: 'rgba(255,255,255,0.1)',
          paddingHorizontal: 14,
          paddingVertical: 12,
        }}
      />
    </View>
  );
}

export default function LoginScreen() {
  const router = useRouter();
  const { t } = useTranslation();
  const params = useLocalSearchParams<{ error?: string }>();
  const serverUrl = useAuthStore((s) => s.serverUrl);
  const token = useAuthStore((s) => s.token);
  const setServerUrl = useAuthStore((s) => s.setServerUrl);
  const emailField = useFieldText();
  const passwordField = useFieldText();
  const [rememberMe, setRememberMe] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [awaitingReturn, setAwaitingReturn] = useState(false);
  const inShell = estDansShell();
  const tokenAtMount = useRef(token);
  const submitting = useRef(false);
  // The field keeps what is typed ("https://" on the way to an address); the session gets it without trailing slashes.
  const [serverDraft, setServerDraft] = useState(serverUrl);

  useEffect(() => {
    if (INJECTED_SERVER_URL && !useAuthStore.getState().serverUrl) setServerUrl(serverAddressOf(INJECTED_SERVER_URL));
  }, [setServerUrl]);

  useEffect(() => {
    setServerDraft((draft) => (serverAddressOf(draft) === serverUrl ? draft : serverUrl));
  }, [serverUrl]);

  const onServerChange = (text: string) => {
    setServerDraft(text);
    setServerUrl(serverAddressOf(text));
  };

  useEffect(() => {
    if (token && token !== tokenAtMount.current) router.replace('/(app)/(tabs)/tasks');
  }, [token, router]);

  useEffect(() => {
    if (typeof params.error === 'string' && params.error) {
      setError(decodeParam(params.error));
      setAwaitingReturn(false);
      setBusy(false);
    }
  }, [params.error]);

  // Waiting for the browser's return: a user who gives up there comes back to this window, which must not stay
  // locked. The pending sign-on keeps its life, so a return that still comes is taken.
  useEffect(() => {
    if (!awaitingReturn || typeof window === 'undefined') return;
    const back = () => {
      if (typeof document !== 'undefined' && document.visibilityState === 'hidden') return;
      setAwaitingReturn(false);
      setBusy(false);
    };
    window.addEventListener('focus', back);
    document.addEventListener('visibilitychange', back);
    return () => {
      window.removeEventListener('focus', back);
      document.removeEventListener('visibilitychange', back);
    };
  }, [awaitingReturn]);

  const sso = async () => {
    setBusy(true);
    setError('');
    markSignOnPending();
    try {
      if (inShell) {
        await openUrl(ssoLoginAddress(SSO_LOGIN_URL, SSO_REDIRECT_DESKTOP));
        setAwaitingReturn(true);
      } else {
        window.location.href = ssoLoginAddress(SSO_LOGIN_URL, SSO_REDIRECT_WEB);
      }
    } catch (e) {
      // The login page never opened: no return may answer this attempt.
      takeSignOnPending();
      const message = messageOf(e);
      if (message) setError(message);
      setBusy(false);
    }
  };

  const signIn = async () => {
    if (submitting.current) return;
    submitting.current = true;
    const [email, password] = await Promise.all([emailField.settled(), passwordField.settled()]);
    submitting.current = false;
    const server = useAuthStore.getState().serverUrl;
    if (!server || !email || !password) {
      setError(t('auth.allFieldsRequired'));
      return;
    }
    submitting.current = true;
    setBusy(true);
    setError('');
    try {
      const data = await signInWithPassword(server, email, password);
      const auth = useAuthStore.getState();
      auth.setToken(data.accessToken!);
      if (data.refreshToken) auth.setRefreshToken(data.refreshToken);
      auth.setUser(data.user ?? null);
      await loadSessionPrefs();
      const language = usePrefsStore.getState().prefs.language;
      if (language) await Promise.all([i18n.changeLanguage(language), saveLanguage(language)]);
      router.replace('/(app)/(tabs)/tasks');
    } catch (e) {
      setError(messageOf(e));
    } finally {
      submitting.current = false;
      setBusy(false);
    }
  };

  return (
    <ScrollView
      style={{ flex: 1, backgroundColor: RED }}
      contentContainerStyle={{ flexGrow: 1, justifyContent: 'center', paddingHorizontal: 32, paddingVertical: 48 }}
      keyboardShouldPersistTaps="handled"
    >
      <View style={{ width: '100%', maxWidth: 420, alignSelf: 'center', alignItems: 'stretch' }}>
        <Image source={iconTransparent} style={{ width: 120, height: 120, alignSelf: 'center' }} resizeMode="contain" />
        <Text style={{ fontSize: 14, color: WHITE_60, textAlign: 'center', marginTop: 40 }}>{t('auth.tagline')}</Text>
        {error ? (
          <Text testID="login-error" style={{ fontSize: 13, color: '#FFB3B3', textAlign: 'center', marginTop: 16 }}>
            {error}
          </Text>
        ) : null}
        <Pressable
          testID="sso-button"
          accessibilityRole="button"
          accessibilityLabel={t('auth.ssoButton')}
          accessibilityState={{ disabled: busy }}
          disabled={busy}
          onPress={sso}
          style={{ marginTop: 24, backgroundColor: '#FFFFFF', borderRadius: 12, paddingVertical: 14, alignItems: 'center' }}
        >
          {busy ? (
            <ActivityIndicator color={RED} />
          ) : (
            <Text style={{ fontSize: 16, fontWeight: '700', color: RED }}>{t('auth.ssoButton')}</Text>
          )}
        </Pressable>

        {inShell ? (
          <>
            <Pressable
              testID="password-switch"
              accessibilityRole="button"
              accessibilityLabel={showPassword ? t('auth.otherOptionHide') : t('a11y.otherLoginOption')}
              accessibilityState={{ expanded: showPassword }}
              aria-expanded={showPassword}
              onPress={() => {
                setShowPassword((v) => !v);
                setError('');
              }}
              style={{ marginTop: 20, alignItems: 'center' }}
            >
              {/* Brighter than the captions: at 60 % white on the red it would be hard to read (3.5:1). */}
              <Text style={{ fontSize: 13, color: 'rgba(255,255,255,0.85)' }}>
                {showPassword ? t('auth.otherOptionHide') : t('auth.otherOption')}
              </Text>
            </Pressable>
            {showPassword ? (
              <View style={{ marginTop: 20, paddingTop: 20, borderTopWidth: 1, borderTopColor: 'rgba(255,255,255,0.2)', gap: 14 }}>
                {INJECTED_SERVER_URL ? null : (
                  <Field
                    label={t('auth.serverUrl')}
                    a11y={t('a11y.serverUrl')}
                    value={serverDraft}
                    onChangeText={onServerChange}
                    placeholder="https://orvel.example.org"
                    keyboardType="url"
                    onSubmit={signIn}
                  />
                )}
                <Field
                  label={t('auth.email')}
                  a11y={t('a11y.emailAddress')}
                  field={emailField}
                  placeholder="you@example.org"
                  keyboardType="email-address"
                  onSubmit={signIn}
                />
                <Field
                  label={t('auth.password')}
                  a11y={t('a11y.password')}
                  field={passwordField}
                  placeholder="••••••••"
                  secure
                  onSubmit={signIn}
                />
                <Pressable
                  accessibilityRole="checkbox"
                  accessibilityLabel={t('a11y.rememberMe')}
                  accessibilityState={{ checked: rememberMe }}
                  aria-checked={rememberMe}
                  onPress={() => setRememberMe((v) => !v)}
                  style={{ flexDirection: 'row', alignItems: 'center', gap: 10 }}
                >
                  <View
                    style={{
                      width: 20,
                      height: 20,
                      borderRadius: 5,
                      borderWidth: 1,
                      borderColor: 'rgba(255,255,255,0.5)',
                      backgroundColor: rememberMe ? '#FFFFFF' : 'transparent',
                      alignItems: 'center',
                      justifyContent: 'center',
                    }}
                  >
                    {rememberMe ? <Text style={{ color: RED, fontSize: 13, fontWeight: '700' }}>✓</Text> : null}
                  </View>
                  <Text style={{ color: '#FFFFFF', fontSize: 14 }}>{t('auth.rememberMe')}</Text>
                </Pressable>
                <Pressable
                  testID="password-login"
                  accessibilityRole="button"
                  accessibilityLabel={t('auth.login')}
                  accessibilityState={{ disabled: busy }}
                  disabled={busy}
                  onPress={signIn}
                  style={{
                    borderWidth: 1,
                    borderColor: 'rgba(255,255,255,0.5)',
                    borderRadius: 12,
                    paddingVertical: 13,
                    alignItems: 'center',
                  }}
                >
                  {busy ? (
                    <ActivityIndicator color="#FFFFFF" />
                  ) : (
                    <Text style={{ fontSize: 15, fontWeight: '600', color: '#FFFFFF' }}>{t('auth.login')}</Text>
                  )}
                </Pressable>
              </View>
            ) : null}
          </>
        ) : null}

        <Pressable accessibilityRole="link" onPress={() => router.push('/download')} style={{ marginTop: 28, alignItems: 'center' }}>
          <Text style={{ fontSize: 13, color: WHITE_60, textDecorationLine: 'underline' }}>
            {t('telechargement.lienConnexion')}
          </Text>
        </Pressable>
      </View>
    </ScrollView>
  );
}
