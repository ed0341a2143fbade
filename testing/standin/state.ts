// The stand-in's optional state file: the whole world (records, sessions, uploaded files) as JSON, loaded at
// start and rewritten after changes, so that a demo keeps what its user did across restarts.
import { closeSync, fsyncSync, openSync, readFileSync, renameSync, rmSync, writeSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { Model, UserRec } from './model';
import { hashPassword } from './passwords';

export const STATE_VERSION = 1;

export class StateFileError extends Error {}

// Maps and file contents have no JSON form of their own.
function replacer(this: unknown, _key: string, value: unknown): unknown {
  if (value instanceof Map) return { $map: [...value.entries()] };
  if (value instanceof Set) return { $set: [...value.values()] };
  if (value && typeof value === 'object' && (value as { type?: unknown }).type === 'Buffer' && Array.isArray((value as { data?: unknown }).data)) {
    return { $bytes: Buffer.from((value as { data: number[] }).data).toString('base64') };
  }
  return value;
}

function reviver(_key: string, value: unknown): unknown {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    const v = value as Record<string, unknown>;
    if (Array.isArray(v.$map) && Object.keys(v).length === 1) return new Map(v.$map as [unknown, unknown][]);
    if (Array.isArray(v.$set) && Object.keys(v).length === 1) return new Set(v.$set as unknown[]);
    if (typeof v.$bytes === 'string' && Object.keys(v).length === 1) return Buffer.from(v.$bytes, 'base64');
  }
  return value;
}

/** The text of the state file for this world. */
export function serializeModel(model: Model): string {
  return JSON.stringify({ version: STATE_VERSION, model }, replacer);
}

/** A world read back from the text of a state file; throws `StateFileError` on anything else. */
export function deserializeModel(text: string): Model {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text, reviver);
  } catch (e) {
    throw new StateFileError(`not JSON (${(e as Error).message})`);
  }
  const { version, model } = (parsed ?? {}) as { version?: unknown; model?: unknown };
  if (version !== STATE_VERSION) throw new StateFileError(`version ${JSON.stringify(version)}, expected ${STATE_VERSION}`);
  if (!model || typeof model !== 'object') throw new StateFileError('no world in it');
  const fresh = new Model();
  for (const [key, value] of Object.entries(model as Record<string, unknown>)) {
    if (!(key in fresh)) continue;
    const current = (fresh as unknown as Record<string, unknown>)[key];
    if (current instanceof Map && !(value instanceof Map)) throw new StateFileError(`"${key}" is not a table`);
    if (typeof current === 'number' && typeof value !== 'number') throw new StateFileError(`"${key}" is not a number`);
    (fresh as unknown as Record<string, unknown>)[key] = value;
  }
  // A file written before passwords were hashed keeps them as typed: hashed now, they are gone at the next write.
  for (const user of fresh.users.values()) {
    const kept = user as UserRec & { password?: unknown };
    if (!kept || typeof kept !== 'object' || !('password' in kept)) continue;
    if (kept.passwordHash === undefined) kept.passwordHash = typeof kept.password === 'string' ? hashPassword(kept.password) : null;
    delete kept.password;
  }
  return fresh;
}

/** Reads a state file: null when there is none. */
export function readStateFile(path: string): Model | null {
  let text: string;
  try {
    text = readFileSync(path, 'utf8');
  } catch (e) {
    if ((e as NodeJS.ErrnoException).code === 'ENOENT') return null;
    throw new StateFileError(`cannot read it (${(e as Error).message})`);
  }
  return deserializeModel(text);
}

/** Replaces the file in one step: a crash mid-write leaves the previous state, never half of one. */
export function writeStateFileAtomically(path: string, text: string): void {
  const tmp = join(dirname(path), `.${basename(path)}.${process.pid}.tmp`);
  try {
    const fd = openSync(tmp, 'w', 0o600);
    try {
      writeSync(fd, text);
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
    renameSync(tmp, path);
  } catch (e) {
    rmSync(tmp, { force: true });
    throw e;
  }
}

/** Writes the world after changes, at most once per `delayMs`; `flush` writes what is pending at once. */
export class StateWriter {
  private last: string;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private path: string,
    private model: () => Model,
    private delayMs = 100,
  ) {
    this.last = '';
  }

  /** Writes now when the file does not hold this world yet (at start, after loading or seeding). */
  init(): void {
    this.flush();
  }

  changed(): void {
    if (this.timer) return;
    const timer = setTimeout(() => {
      this.timer = null;
      this.flush();
    }, this.delayMs);
    (timer as { unref?: () => void }).unref?.();
    this.timer = timer;
  }

  flush(): void {
    if (this.timer) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    const text = serializeModel(this.model());
    if (text === this.last) return;
    try {
      writeStateFileAtomically(this.path, text);
      this.last = text;
    } catch (e) {
      console.error(`stand-in: cannot write the state file ${this.path}: ${(e as Error).message}`);
    }
  }
}
