import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

// Screens' tests import these modules as they are, without mocking the router
// or the native layers: they must load on their own.
describe('non-visual modules load alone', () => {
  it.each([
    ['../cotisation', 'garderLectureSeule'],
    ['../api', 'makeApi'],
    ['../links', 'ouvrirLien'],
    ['../dialogs', 'chooseAsync'],
    ['../../stores/toast', 'showToast'],
    ['../storage', 'persistedOptions'],
    ['../../stores/auth', 'useAuthStore'],
    ['../../stores/cotisation', 'useCotisationStore'],
    ['../../stores/prefs', 'usePrefsStore'],
  ])('%s', async (path, name) => {
    const mod = await import(/* @vite-ignore */ path);
    expect(typeof mod[name]).toBe('function');
  });
});

// The call function and the stores meet only through the session seam: a circle between them would let the
// order in which modules load decide whether the session or the HTTP client exists yet.
describe('no import circle among the non-visual modules', () => {
  const root = path.resolve(__dirname, '../..');
  const modules = ['lib', 'stores'].flatMap((dir) =>
    fs
      .readdirSync(path.join(root, dir))
      .filter((f) => /\.tsx?$/.test(f))
      .map((f) => path.join(root, dir, f)),
  );

  function importsOf(file: string): string[] {
    const text = fs.readFileSync(file, 'utf8');
    const found: string[] = [];
    for (const m of text.matchAll(/^\s*(?:import|export)[^'";]*?from\s+['"](\.[^'"]+)['"]/gm)) {
      const base = path.resolve(path.dirname(file), m[1]);
      const target = ['.ts', '.tsx', '/index.ts'].map((ext) => base + ext).find((p) => fs.existsSync(p));
      if (target && !/^\s*import\s+type\b/.test(m[0])) found.push(target);
    }
    return found;
  }

  function cycleFrom(start: string): string[] | null {
    const stack: string[] = [];
    const done = new Set<string>();
    const visit = (file: string): string[] | null => {
      const at = stack.indexOf(file);
      if (at >= 0) return [...stack.slice(at), file];
      if (done.has(file)) return null;
      stack.push(file);
      for (const next of importsOf(file)) {
        const cycle = visit(next);
        if (cycle) return cycle;
      }
      stack.pop();
      done.add(file);
      return null;
    };
    return visit(start);
  }

  it('reads the relative imports of a module', () => {
    expect(importsOf(path.join(root, 'lib/api.ts')).map((p) => path.relative(root, p))).toContain('lib/session.ts');
  });

  it.each(['lib/api.ts', 'stores/auth.ts', 'stores/cotisation.ts', 'stores/project.ts', 'stores/prefs.ts'])('%s', (file) => {
    const cycle = cycleFrom(path.join(root, file));
    expect(cycle?.map((p) => path.relative(root, p)) ?? null).toBeNull();
  });

  it('no module of lib/ imports a store: what reads or changes one lives in session/', () => {
    const libFiles = (dir: string): string[] =>
      fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
        e.isDirectory() ? (e.name === '__tests__' ? [] : libFiles(path.join(dir, e.name))) : /\.tsx?$/.test(e.name) ? [path.join(dir, e.name)] : [],
      );
    const stores = path.join(root, 'stores') + path.sep;
    const found = libFiles(path.join(root, 'lib')).flatMap((f) =>
      importsOf(f)
        .filter((p) => p.startsWith(stores))
        .map((p) => `${path.relative(root, f)} -> ${path.relative(root, p)}`),
    );
    expect(found).toEqual([]);
  });

  it('the call function does not import a store that holds the session', () => {
    expect(importsOf(path.join(root, 'lib/api.ts')).map((p) => path.relative(root, p))).not.toContain('stores/auth.ts');
  });
});
