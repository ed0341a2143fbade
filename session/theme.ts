// The hooks that pick the palette from the theme preference and the system scheme.
import { useSyncExternalStore } from 'react';
import { usePrefsStore } from '../stores/prefs';
import { darkColors, lightColors, schemeEffectif, type Palette } from '../lib/theme';

/** The theme preference as stored ("system" when absent); other values are returned unchanged. */
export function useThemeMode(): string {
  const theme = usePrefsStore((s: { prefs: { theme?: string | null } }) => s.prefs?.theme);
  return theme ?? 'system';
}

// The system scheme as the change events of one query report it. Nothing reads that query's `matches` after its
// first value: a read between a change and the next frame takes the change out of the query's events (Chromium).
let systemDark: boolean | null = null;
const schemeFollowers = new Set<() => void>();
function systemIsDark(): boolean {
  if (systemDark === null) {
    const mq = typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
    systemDark = mq?.matches ?? false;
    mq?.addEventListener('change', (e) => {
      systemDark = e.matches;
      schemeFollowers.forEach((f) => f());
    });
  }
  return systemDark;
}

function followSystemScheme(onChange: () => void): () => void {
  schemeFollowers.add(onChange);
  return () => schemeFollowers.delete(onChange);
}

const systemScheme = () => (systemIsDark() ? 'dark' : 'light');

/** The scheme the web view reports; checked again once subscribed, so a change between drawing and subscribing is kept. */
function useSystemScheme(): 'light' | 'dark' {
  return useSyncExternalStore(followSystemScheme, systemScheme, () => 'light');
}

export function useIsDark(): boolean {
  const mode = useThemeMode();
  const systeme = useSystemScheme();
  return schemeEffectif(mode, systeme) === 'dark';
}

export function useColors(): Palette {
  return useIsDark() ? darkColors : lightColors;
}
