// Each screen's code is its own piece of the bundle, loaded when its route is first shown. Once a
// screen is drawn, the pieces of the screens it leads to are loaded in the background, so that no
// first visit waits for its own code; while the start-up gate shows, those of the start's roads.
import { useEffect } from 'react';
import { useSegments } from 'expo-router';
import { store } from 'expo-router/build/global-state/router-store';

/** The key of the start-up gate in the table below, before any route is shown. */
export const GATE = '<gate>';

const TAB_SCREENS = ['(app)/(tabs)/calendar', '(app)/(tabs)/notifications', '(app)/(tabs)/settings'];
const SIGNED_IN = ['(app)/_layout', '(app)/(tabs)/_layout', '(app)/(tabs)/tasks'];

/** The route files that a shown route (its segments joined by "/") leads to. */
export const NEIGHBOURS: Readonly<Record<string, readonly string[]>> = {
  [GATE]: ['index', ...SIGNED_IN, 'onboarding', '(auth)/_layout', '(auth)/login'],
  onboarding: ['(auth)/_layout', '(auth)/login'],
  '(auth)/login': [...SIGNED_IN, 'download'],
  '(app)/(tabs)/tasks': [
    ...TAB_SCREENS,
    '(app)/(tabs)/projects',
    '(app)/(tabs)/search',
    '(app)/archives',
    '(app)/project-settings',
  ],
  '(app)/(tabs)/calendar': ['(app)/(tabs)/tasks', ...TAB_SCREENS],
  '(app)/(tabs)/notifications': ['(app)/(tabs)/tasks', ...TAB_SCREENS],
  '(app)/(tabs)/settings': [
    '(app)/(tabs)/tasks',
    ...TAB_SCREENS,
    '(app)/reglages/apparence',
    '(app)/reglages/avance',
    '(app)/reglages/ia',
    '(app)/reglages/jetons',
    '(app)/reglages/langue',
    '(app)/reglages/securite',
    '(app)/organisations',
    '(app)/admin',
  ],
  '(app)/(tabs)/projects': ['(app)/(tabs)/tasks', '(app)/project-settings'],
  '(app)/project-settings': ['(app)/archives'],
  '(app)/organisations': ['(app)/organisation/[id]'],
};

type RouteNode = { contextKey?: string; loadRoute?: () => unknown; children?: RouteNode[] };

function routeFile(contextKey: string): string {
  return contextKey.replace(/^\.\//, '').replace(/\.[jt]sx?$/, '');
}

/** Starts loading the code of the given route files (paths under app/, without extension). */
export function preloadRoutes(files: readonly string[], root: RouteNode | null = store.routeNode): void {
  if (!root || files.length === 0) return;
  const wanted = new Set(files);
  const visit = (node: RouteNode) => {
    if (node.contextKey && node.loadRoute && wanted.has(routeFile(node.contextKey))) {
      try {
        // A piece that fails to load here is loaded again when its route is shown.
        Promise.resolve(node.loadRoute()).catch(() => {});
      } catch {
        // As above.
      }
    }
    node.children?.forEach(visit);
  };
  visit(root);
}

/** Loads the neighbours of the shown route once it has been painted. */
export function useRouteNeighbours(gateOpen: boolean): void {
  const segments = useSegments() as string[];
  const key = gateOpen ? segments.join('/') : GATE;
  useEffect(() => {
    const files = NEIGHBOURS[key];
    if (!files) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => preloadRoutes(files), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [key]);
}
