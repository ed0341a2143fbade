import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';

vi.mock('expo-router', () => ({ useSegments: () => [] }));
vi.mock('expo-router/build/global-state/router-store', () => ({ store: { routeNode: null } }));

const { GATE, NEIGHBOURS, preloadRoutes } = await import('../routePreload');

type Node = { contextKey: string; loadRoute: ReturnType<typeof vi.fn>; children: Node[] };
const node = (contextKey: string, children: Node[] = [], load: () => unknown = () => ({})): Node => ({
  contextKey,
  loadRoute: vi.fn(load),
  children,
});

function tree() {
  const calendar = node('./(app)/(tabs)/calendar.tsx');
  const tasks = node('./(app)/(tabs)/tasks.tsx');
  const tabs = node('./(app)/(tabs)/_layout.tsx', [tasks, calendar]);
  const card = node('./card/[id].tsx');
  const failing = node('./(app)/admin.tsx', [], () => Promise.reject(new Error('offline')));
  const throwing = node('./(app)/archives.tsx', [], () => {
    throw new Error('no such module');
  });
  const app = node('./(app)/_layout.tsx', [tabs, failing, throwing]);
  const root = node('./_layout.tsx', [app, card]);
  return { root, app, tabs, tasks, calendar, card, failing, throwing };
}

describe('preloadRoutes', () => {
  it('loads exactly the named route files, however deep', () => {
    const t = tree();
    preloadRoutes(['(app)/(tabs)/calendar', 'card/[id]', '(app)/(tabs)/_layout', 'nowhere'], t.root as never);
    for (const n of [t.calendar, t.card, t.tabs]) expect(n.loadRoute).toHaveBeenCalledTimes(1);
    for (const n of [t.root, t.app, t.tasks, t.failing, t.throwing]) expect(n.loadRoute).not.toHaveBeenCalled();
  });

  it('a piece that fails to load is left to its route', async () => {
    const t = tree();
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    expect(() => preloadRoutes(['(app)/admin', '(app)/archives', '(app)/(tabs)/tasks'], t.root as never)).not.toThrow();
    expect(t.tasks.loadRoute).toHaveBeenCalledTimes(1);
    await new Promise((r) => setTimeout(r, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('does nothing before the routes are known', () => {
    expect(() => preloadRoutes(['index'], null)).not.toThrow();
  });
});

describe('the neighbours table', () => {
  it('names only route files that exist, and covers the start and the tab bar', () => {
    const app = join(__dirname, '..', '..', 'app');
    for (const [shown, files] of Object.entries(NEIGHBOURS)) {
      if (shown !== GATE) expect(existsSync(join(app, `${shown}.tsx`)), shown).toBe(true);
      for (const f of files) expect(existsSync(join(app, `${f}.tsx`)), `${shown} → ${f}`).toBe(true);
    }
    expect(NEIGHBOURS[GATE]).toEqual(expect.arrayContaining(['index', '(app)/(tabs)/tasks', 'onboarding', '(auth)/login']));
    expect(NEIGHBOURS['(app)/(tabs)/tasks']).toEqual(
      expect.arrayContaining(['(app)/(tabs)/calendar', '(app)/(tabs)/notifications', '(app)/(tabs)/settings']),
    );
  });
});
