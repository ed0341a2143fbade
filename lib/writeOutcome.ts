// Creates whose answer never said what happened (a 5xx or a dropped connection after the server may have
// acted, a time-out, a success status with a page that is not JSON), and the one notice of a write that may
// not have been saved. Writes to a record that exists are settled by the query layer's record writes.
import i18n from '../i18n';
import { isOutcomeUnknown } from './api';
import { reportApiNotice } from './notices';
import { currentSession } from './session';

/** Late reads after a read-back that showed nothing: a request held in transit may still land. */
export const LATE_READS_MS = [5000, 15000] as const;

/** Texts of the notices, through the dictionaries. */
export const CREATE_NOTICES = { notShown: 'common.maybeNotSaved', unchecked: 'common.couldNotCheck' } as const;

/** The one notice of a write whose answer was lost and which does not show on the server (yet). */
export function sayMaybeNotSaved(): void {
  reportApiNotice({ message: i18n.t(CREATE_NOTICES.notShown), type: 'error' });
}

function wait(ms: number, signal?: AbortSignal): Promise<boolean> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve(false);
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve(true);
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      resolve(false);
    };
    signal?.addEventListener('abort', stop, { once: true });
  });
}

// ---------------------------------------------------------------------------
// Creates: a write that makes a new record, whose answer may be lost. Each road says what it sends and how to
// list its target; the rules of what is pending, what counts as new and when a field may be touched live here.

/** The fields of a create, as sent: part of its key, and what a listed record must hold to be its record. */
export type CreateFields = Readonly<Record<string, unknown>>;

export interface CreateRoad<R> {
  /** Where the record goes ('column:12', 'projects'): records of one target are told apart by their ids. */
  target: string;
  /** Every field sent. A press with other fields is another write. */
  fields: CreateFields;
  /** Sends the create; resolves to the record the server answered (null or undefined when it gave none). */
  send: () => Promise<R | null | undefined>;
  /** Lists the target from the server itself, never a cache; null (or a throw) when it cannot be read. */
  list: () => Promise<readonly R[] | null | undefined>;
  /** A record's id. */
  id: (record: R) => string;
  /** Whether a listed record is this write's; by default, it holds every field as sent. */
  matches?: (record: R) => boolean;
  /** The ids the page shows for the target now (its last list read). */
  known: () => Iterable<string>;
  /** Puts the write's record on screen: from the answer, a read-back, or a late read. */
  show?: (record: R) => void;
  /** Whether the field (or dialog) still holds exactly what was sent. */
  holds?: () => boolean;
  /** Empties the field or closes the dialog; called only while it still holds what was sent. */
  clear?: () => void;
}

/**
 * What a press came to. `created`: the server answered with the record (or with none, when the session ended:
 * then nothing is shown or cleared).
 * `found`: the record of an earlier or this press shows on the server. `notShown`: the answer was lost and the
 * record does not show (yet); `unchecked`: a pending write could not be checked, so nothing was sent. In the
 * last two the user has been told and the text stays. Refusals and the server's own errors are thrown.
 */
export type CreateOutcome<R> =
  | { outcome: 'created'; record: R | null }
  | { outcome: 'found'; record: R }
  | { outcome: 'notShown' }
  | { outcome: 'unchecked' };

interface PendingCreate<R> {
  road: CreateRoad<R>;
  /** Ids known to the page when the first of its sends went out. */
  before: Set<string>;
  /** Ends its late reads. */
  stop: AbortController;
}

/** The write's key: its target and every field sent, in a fixed order. */
export function createKey(target: string, fields: CreateFields): string {
  const sorted = Object.keys(fields)
    .sort()
    .map((k) => [k, fields[k] === undefined ? null : fields[k]]);
  return target + '\n' + JSON.stringify(sorted);
}

/** Whether a record holds every field as sent (text compared trimmed, absent and null alike). */
export function holdsFields(record: unknown, fields: CreateFields): boolean {
  if (record === null || typeof record !== 'object') return false;
  const r = record as Record<string, unknown>;
  const norm = (v: unknown) => (v === undefined ? null : typeof v === 'string' ? v.trim() : v);
  return Object.entries(fields).every(([k, v]) => norm(r[k]) === norm(v));
}

/** Ids of records the page made or found for one of its writes, per target: page-wide, whichever screen wrote. */
const pageOwnRecords = new Map<string, Set<string>>();

export interface CreateWritesOptions {
  /** For tests: the records counted as the page's own, instead of the page-wide ones. */
  ownRecords?: Map<string, Set<string>>;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
  /** Tells the user; by default through the call function's notices. */
  notice?: (message: string) => void;
}

/** The creates of one screen (or one opening of a sheet). `dispose` ends every late read. */
export function createWrites({ lateReadsMs = LATE_READS_MS, notice, ownRecords = pageOwnRecords }: CreateWritesOptions = {}) {
  const pending = new Map<string, PendingCreate<unknown>>();
  // Never taken for another write's record.
  const own = ownRecords;
  const inFlight = new Set<string>();
  const tell = (key: string) => (notice ? notice(i18n.t(key)) : reportApiNotice({ message: i18n.t(key), type: 'error' }));

  // Ids belong to one server and account: another session starts with none of its own.
  const ownOf = (target: string) => {
    const key = currentSession().id + '\n' + target;
    let ids = own.get(key);
    if (!ids) own.set(key, (ids = new Set()));
    return ids;
  };

  /** Looks for the record of `entry` on the server: the record, 'absent', or 'unknown' when unreadable. */
  async function look<R>(entry: PendingCreate<R>): Promise<R | 'absent' | 'unknown'> {
    const { road, before } = entry;
    let listed: readonly R[] | null | undefined;
    try {
      listed = await road.list();
    } catch {
      return 'unknown';
    }
    if (!Array.isArray(listed)) return 'unknown';
    const mine = ownOf(road.target);
    const matches = road.matches ?? ((r: R) => holdsFields(r, road.fields));
    const hit = listed.find((r) => {
      const id = road.id(r);
      return !before.has(id) && !mine.has(id) && matches(r);
    });
    return hit === undefined ? 'absent' : hit;
  }

  function settle<R>(key: string, road: CreateRoad<R>, record: R): void {
    const entry = pending.get(key);
    if (entry) {
      entry.stop.abort();
      pending.delete(key);
    }
    ownOf(road.target).add(road.id(record));
    road.show?.(record);
    if (road.holds?.() ?? true) road.clear?.();
  }

  function lateReads<R>(key: string, entry: PendingCreate<R>): void {
    void (async () => {
      for (const ms of lateReadsMs) {
        if (!(await wait(ms, entry.stop.signal))) return;
        // A press of the same write reads for itself meanwhile.
        if (inFlight.has(key)) continue;
        const seen = await look(entry);
        if (entry.stop.signal.aborted || pending.get(key) !== entry) return;
        if (seen !== 'absent' && seen !== 'unknown') return settle(key, entry.road, seen);
      }
    })();
  }

  async function press<R>(road: CreateRoad<R>): Promise<CreateOutcome<R>> {
    const key = createKey(road.target, road.fields);
    const earlier = pending.get(key) as PendingCreate<R> | undefined;
    inFlight.add(key);
    try {
      if (earlier) {
        // The earlier send may have been made: look before sending again, and never send blind. What counts as
        // its record was fixed when it was sent; the rest (the field, the list) is this press's.
        earlier.road = { ...road, matches: earlier.road.matches ?? road.matches };
        const seen = await look(earlier);
        if (seen === 'unknown') {
          tell(CREATE_NOTICES.unchecked);
          return { outcome: 'unchecked' };
        }
        if (seen !== 'absent') {
          settle(key, road, seen);
          return { outcome: 'found', record: seen };
        }
      }
      const before = earlier?.before ?? new Set(road.known());
      for (const id of ownOf(road.target)) before.add(id);
      let record: R | null | undefined;
      try {
        record = await road.send();
      } catch (err) {
        if (!isOutcomeUnknown(err)) throw err;
        // Pending from the first send on, so that either send's record is found; its late reads start again.
        earlier?.stop.abort();
        const entry: PendingCreate<R> = { road, before, stop: new AbortController() };
        pending.set(key, entry as PendingCreate<unknown>);
        const seen = await look(entry);
        if (seen !== 'absent' && seen !== 'unknown') {
          settle(key, road, seen);
          return { outcome: 'found', record: seen };
        }
        lateReads(key, entry);
        if (notice) tell(CREATE_NOTICES.notShown);
        else sayMaybeNotSaved();
        return { outcome: 'notShown' };
      }
      // No record in the answer (the session ended on the way): nothing to show, and the field keeps its text.
      if (record === null || record === undefined) return { outcome: 'created', record: null };
      // A later send of the same write that succeeded ends it.
      settle(key, road, record);
      return { outcome: 'created', record };
    } finally {
      inFlight.delete(key);
    }
  }

  return {
    press,
    /** Whether a write of these fields to `target` is still pending. */
    isPending: (target: string, fields: CreateFields) => pending.has(createKey(target, fields)),
    dispose() {
      for (const entry of pending.values()) entry.stop.abort();
      pending.clear();
    },
  };
}

export type CreateWrites = ReturnType<typeof createWrites>;
