// The root layout: the red start-up gate, then the providers, the route stack and the overlays.
import { useEffect, useRef, useState } from 'react';
import { Image, View } from 'react-native';
import { Stack } from 'expo-router';
import { I18nextProvider } from 'react-i18next';
import { SafeAreaProvider } from 'react-native-safe-area-context';
import i18n, { loadSavedLanguage } from '../i18n';
import { onAuthHydrated, authHydrated } from '../stores/auth';
import { onboardingNeeded } from '../lib/onboarding';
import { useColors } from '../lib/theme';
import { iconTransparent } from '../lib/appConfig';
import { init as initCrashReporting } from '../lib/crash';
import ErrorBoundary from '../components/ErrorBoundary';
import DernierCrashModal from '../components/DernierCrashModal';
import ToastBanner from '../components/ToastBanner';
import DeepLinkHandler from '../components/DeepLinkHandler';
import AnnouncementGate from '../components/AnnouncementGate';
import { ShareIntentProvider, ShareIntentRedirect } from '../components/ShareIntent';

export const SPLASH_MIN_MS = 2000;
export const SPLASH_MAX_MS = 6000;

initCrashReporting();

interface GateFlags {
  language: boolean;
  session: boolean;
  onboarding: boolean;
  minimum: boolean;
}

/** Opens once the language, the session and the onboarding status are known and 2 s have passed, or at 6 s. */
export function useStartGate(): boolean {
  const [opened, setOpened] = useState(false);
  const flags = useRef<GateFlags | null>(null);
  const openedRef = useRef(false);

  useEffect(() => {
    const f: GateFlags = { language: false, session: authHydrated(), onboarding: false, minimum: false };
    flags.current = f;
    const open = () => {
      if (openedRef.current) return;
      openedRef.current = true;
      setOpened(true);
    };
    const check = () => {
      if (f.language && f.session && f.onboarding && f.minimum) open();
    };
    loadSavedLanguage()
      .then((code) => {
        void i18n.changeLanguage(code);
      })
      .catch(() => undefined)
      .finally(() => {
        f.language = true;
        check();
      });
    const unsubscribe = onAuthHydrated(() => {
      f.session = true;
      check();
    });
    onboardingNeeded().finally(() => {
      f.onboarding = true;
      check();
    });
    const minTimer = setTimeout(() => {
      f.minimum = true;
      check();
    }, SPLASH_MIN_MS);
    const maxTimer = setTimeout(open, SPLASH_MAX_MS);
    check();
    return () => {
      unsubscribe();
      clearTimeout(minTimer);
      clearTimeout(maxTimer);
    };
  }, []);

  return opened;
}

function GateScreen() {
  return (
    <View
      testID="gate"
      style={{ flex: 1, backgroundColor: '#A00000', alignItems: 'center', justifyContent: 'center' }}
    >
      <Image source={iconTransparent} style={{ width: 120, height: 120 }} resizeMode="contain" />
    </View>
  );
}

function ReadyTree() {
  const colors = useColors();
  return (
    <View testID="ready-tree" style={{ flex: 1, backgroundColor: colors.bg }}>
      <ShareIntentProvider>
        <I18nextProvider i18n={i18n}>
          <SafeAreaProvider>
            <Stack screenOptions={{ headerShown: false }} />
            {/* No lock overlay is mounted on this platform. */}
            <ToastBanner />
            <ShareIntentRedirect />
            <DeepLinkHandler />
            <DernierCrashModal />
            <AnnouncementGate
              colors={{
                surface: colors.surface,
                text: colors.text,
                textMuted: colors.textMuted,
                accent: colors.brand,
                accentText: colors.white,
              }}
            />
          </SafeAreaProvider>
        </I18nextProvider>
      </ShareIntentProvider>
    </View>
  );
}

export default function RootLayout() {
  const opened = useStartGate();
  if (!opened) return <GateScreen />;
  return (
    <ErrorBoundary>
      <ReadyTree />
    </ErrorBoundary>
  );
}
