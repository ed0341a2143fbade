// The layers import downwards only: app → components → queries → stores → lib.
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = path.resolve(__dirname, '../..');
const ORDER = ['lib', 'stores', 'queries', 'components', 'app'] as const;
type Layer = (typeof ORDER)[number];

function sources(dir: string): string[] {
  const out: string[] = [];
  for (const entry of fs.readdirSync(path.join(ROOT, dir), { withFileTypes: true })) {
    const rel = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== '__tests__') out.push(...sources(rel));
    } else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) out.push(rel);
  }
  return out;
}

/** The layer a relative import of `file` lands in, or null outside the layered folders. */
function layerOf(file: string, spec: string): Layer | null {
  if (!spec.startsWith('.')) return null;
  const target = path.relative(ROOT, path.resolve(ROOT, path.dirname(file), spec));
  const top = target.split(path.sep)[0];
  // The root's app.json is configuration, not the app/ folder.
  if (top === 'app.json') return null;
  return (ORDER as readonly string[]).includes(top) ? (top as Layer) : null;
}

function importsOf(file: string): string[] {
  const text = fs.readFileSync(path.join(ROOT, file), 'utf8');
  return [...text.matchAll(/(?:from|import)\s*\(?\s*['"]([^'"]+)['"]/g)].map((m) => m[1]);
}

describe('layers', () => {
  it.each(['lib', 'stores', 'queries'] as const)('%s imports nothing from a higher layer', (layer) => {
    const rank = ORDER.indexOf(layer);
    const upward = sources(layer).flatMap((file) =>
      importsOf(file)
        .filter((spec) => {
          const target = layerOf(file, spec);
          return target !== null && ORDER.indexOf(target) > rank;
        })
        .map((spec) => `${file} → ${spec}`),
    );
    expect(upward).toEqual([]);
  });
});
