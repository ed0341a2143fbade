// The root layout: the red start-up gate, then the providers, the route stack and the overlays.
import { useEffect } from 'react';
import { Image, View } from 'react-native';
import { Stack, usePathname } from 'expo-router';
import { I18nextProvider } from 'react-i18next';
import { SafeAreaProvider } from 'react-native-safe-area-context';
import { QueryClientProvider } from '@tanstack/react-query';
import i18n from '../i18n';
import { useStartGate } from '../session/startGate';
import { useRouteNeighbours } from '../lib/routePreload';
import { useColors } from '../session/theme';
import { iconTransparent } from '../lib/appConfig';
import { init as initCrashReporting } from '../lib/crash';
import { queryClient } from '../lib/queryClient';
import { installWebChrome } from '../lib/webChrome';
import { installActionFocus } from '../lib/actionFocus';
import { hideTooltip } from '../lib/tooltip';
import ErrorBoundary from '../components/ErrorBoundary';
import DernierCrashModal from '../components/DernierCrashModal';
import ToastBanner from '../components/ToastBanner';
import DeepLinkHandler from '../components/DeepLinkHandler';
import AnnouncementGate from '../components/AnnouncementGate';
import { ShareIntentProvider, ShareIntentRedirect } from '../components/ShareIntent';

initCrashReporting();
installWebChrome();
installActionFocus();

/** Ends the page's own drawing of the icon, once the gate draws it (or is gone). */
function gateIconDrawn() {
  if (typeof document !== 'undefined') document.documentElement.classList.add('orvel-gate-drawn');
}

function GateScreen() {
  return (
    <View
      testID="gate"
      style={{ flex: 1, backgroundColor: '#A00000', alignItems: 'center', justifyContent: 'center' }}
    >
      <Image
        source={iconTransparent}
        style={{ width: 120, height: 120 }}
        resizeMode="contain"
        onLoad={gateIconDrawn}
        onError={gateIconDrawn}
      />
    </View>
  );
}

/** A tooltip does not outlive the route it was shown on. */
function TooltipLeavesWithRoute() {
  const path = usePathname();
  useEffect(() => hideTooltip(), [path]);
  return null;
}

function ReadyTree() {
  const colors = useColors();
  return (
    <View testID="ready-tree" style={{ flex: 1, backgroundColor: colors.bg }}>
      <QueryClientProvider client={queryClient}>
      <ShareIntentProvider>
        <I18nextProvider i18n={i18n}>
          <SafeAreaProvider>
            <Stack screenOptions={{ headerShown: false }} />
            {/* No lock overlay is mounted on this platform. */}
            <ToastBanner />
            <ShareIntentRedirect />
            <DeepLinkHandler />
            <TooltipLeavesWithRoute />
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
      </QueryClientProvider>
    </View>
  );
}

export default function RootLayout() {
  const opened = useStartGate();
  useRouteNeighbours(opened);
  useEffect(() => {
    if (opened) gateIconDrawn();
  }, [opened]);
  if (!opened) return <GateScreen />;
  return (
    <ErrorBoundary>
      <ReadyTree />
    </ErrorBoundary>
  );
}
