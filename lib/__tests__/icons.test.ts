// The bundle ships only the fonts of lib/icons.ts: an icon family imported from the package's
// index but not exported there would draw nothing.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = join(__dirname, '..', '..');
const SHIPPED = ['Feather', 'Ionicons', 'MaterialCommunityIcons'];

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === '__tests__' || name === 'node_modules' ? [] : sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

describe('icon families', () => {
  it('every family imported from the icon package is one the bundle ships', () => {
    const icons = readFileSync(join(ROOT, 'lib', 'icons.ts'), 'utf8');
    for (const family of SHIPPED) expect(icons).toContain(`as ${family} }`);
    const used = new Set<string>();
    for (const file of ['app', 'components', 'lib', 'stores'].flatMap((d) => sources(join(ROOT, d)))) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(/import\s*\{([^}]*)\}\s*from\s*'@expo\/vector-icons'/g)) {
        for (const name of m[1].split(',').map((x) => x.trim().split(/\s+as\s+/)[0]).filter(Boolean)) used.add(name);
      }
      for (const m of text.matchAll(/from\s*'@expo\/vector-icons\/(\w+)'/g)) used.add(m[1]);
    }
    expect(used.size).toBeGreaterThan(0);
    for (const name of used) expect(SHIPPED).toContain(name);
  });
});
