// The start-up gate: the interface shows once its first facts are known and the brand red has shown long enough.
import { useEffect, useRef, useState } from 'react';
import i18n, { loadSavedLanguage } from '../i18n';
import { authHydrated, onAuthHydrated } from '../stores/auth';
import { loadIconFonts } from '../lib/iconFonts';
import { onboardingNeeded } from '../lib/onboarding';

export const SPLASH_MIN_MS = 2000;
export const SPLASH_MAX_MS = 6000;

interface GateFlags {
  language: boolean;
  session: boolean;
  onboarding: boolean;
  fonts: boolean;
  minimum: boolean;
}

/** Opens once the language, the session and the onboarding status are known, the icon fonts are in and 2 s have passed, or at 6 s. */
export function useStartGate(): boolean {
  const [opened, setOpened] = useState(false);
  const openedRef = useRef(false);

  useEffect(() => {
    const f: GateFlags = { language: false, session: authHydrated(), onboarding: false, fonts: false, minimum: false };
    const open = () => {
      if (openedRef.current) return;
      openedRef.current = true;
      setOpened(true);
    };
    const check = () => {
      if (f.language && f.session && f.onboarding && f.fonts && f.minimum) open();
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
    // A font that fails to load leaves its icons to load on first use, as before.
    loadIconFonts()
      .catch(() => undefined)
      .finally(() => {
        f.fonts = true;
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

