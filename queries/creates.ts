// Creates: a write that makes a new record, whose answer may be lost. Each road says what it sends and how to
// list its target; what is pending, what counts as new and when a field may be touched are decided here. They
// run on the same engine as every other write: a press of the same write waits for the one before it.
import { useMemo } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import i18n from '../i18n';
import { isOutcomeUnknown } from '../lib/api';
import {
  LATE_READS_MS,
  WRITE_NOTICES,
  lateReads,
  recordScope,
  runInScope,
  sayMaybeNotSaved,
  sayRefusal,
  sessionScope,
  writeSessionNow,
  type RefusalPlace,
  type WriteSession,
} from './write';
import { reportApiNotice } from '../lib/notices';
import { currentSession } from '../lib/session';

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
  /** Where the server's refusal is said (a form's error line, a dialog); by default a notice. */
  onRefusal?: RefusalPlace;
  /** `onRefusal` is a form's error line: it shows a failure the call function has said as well. */
  keepsSaid?: boolean;
}

/**
 * What a press came to. `created`: the server answered with the record (or with none, when the session ended:
 * then nothing is shown or cleared). `found`: the record of an earlier or this press shows on the server.
 * `notShown`: the answer was lost and the record does not show (yet); `unchecked`: a pending write could not be
 * checked, so nothing was sent. `refused`: the server or the network refused it; `notSent`: its session ended
 * before it went. In the last four the user has been told and the text stays.
 */
export type CreateOutcome<R> =
  | { outcome: 'created'; record: R | null }
  | { outcome: 'found'; record: R }
  | { outcome: 'notShown' }
  | { outcome: 'unchecked' }
  | { outcome: 'refused'; error: unknown }
  | { outcome: 'notSent' };

/** Whether the record of a press is known made. */
export const isCreated = (r: CreateOutcome<unknown>) => r.outcome === 'created' || r.outcome === 'found';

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

export interface CreateWritesOptions {
  /** For tests: the records counted as the page's own, instead of the page-wide ones. */
  ownRecords?: Map<string, Set<string>>;
  /** For tests: the pending creates, instead of the page-wide ones. */
  pending?: Map<string, PendingCreate<unknown>>;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

/** Ids of records the page made or found for one of its writes, per session and target, whichever screen wrote. */
const pageOwnRecords = new Map<string, Set<string>>();
/** Creates whose answer was lost, per session and write: a press on another screen finds them too. */
const pagePending = new Map<string, PendingCreate<unknown>>();
/** Writes a press is sending or looking for now: their late reads leave it to the press. */
const inFlight = new Set<string>();

/** The creates of the page, run on `client`. */
export function createWrites(client: QueryClient, { lateReadsMs = LATE_READS_MS, ownRecords = pageOwnRecords, pending = pagePending }: CreateWritesOptions = {}) {
  const tell = (key: string) => reportApiNotice({ message: i18n.t(key), type: 'error' });

  // Ids belong to one session: another session starts with none of its own.
  const ownOf = (session: WriteSession, target: string) => {
    const key = sessionScope(session, target);
    let ids = ownRecords.get(key);
    if (!ids) ownRecords.set(key, (ids = new Set()));
    return ids;
  };

  /** Looks for the record of `entry` on the server: the record, 'absent', or 'unknown' when unreadable. */
  async function look<R>(session: WriteSession, entry: PendingCreate<R>): Promise<R | 'absent' | 'unknown'> {
    const { road, before } = entry;
    let listed: readonly R[] | null | undefined;
    try {
      listed = await road.list();
    } catch {
      return 'unknown';
    }
    if (!Array.isArray(listed)) return 'unknown';
    const mine = ownOf(session, road.target);
    const matches = road.matches ?? ((r: R) => holdsFields(r, road.fields));
    const hit = listed.find((r) => {
      const id = road.id(r);
      return !before.has(id) && !mine.has(id) && matches(r);
    });
    return hit === undefined ? 'absent' : hit;
  }

  function settle<R>(session: WriteSession, key: string, road: CreateRoad<R>, record: R): void {
    const entry = pending.get(key);
    if (entry) {
      entry.stop.abort();
      pending.delete(key);
    }
    ownOf(session, road.target).add(road.id(record));
    road.show?.(record);
    if (road.holds?.() ?? true) road.clear?.();
  }

  function watch<R>(session: WriteSession, key: string, entry: PendingCreate<R>): void {
    void lateReads(
      session,
      lateReadsMs,
      async () => {
        // A press of the same write reads for itself meanwhile.
        if (inFlight.has(key)) return false;
        const seen = await look(session, entry);
        if (entry.stop.signal.aborted || pending.get(key) !== entry) return true;
        if (seen === 'absent' || seen === 'unknown') return false;
        settle(session, key, entry.road, seen);
        return true;
      },
      entry.stop.signal,
    );
  }

  async function run<R>(session: WriteSession, key: string, road: CreateRoad<R>): Promise<CreateOutcome<R>> {
    const earlier = pending.get(key) as PendingCreate<R> | undefined;
    if (earlier) {
      // The earlier send may have been made: look before sending again, and never send blind. What counts as
      // its record was fixed when it was sent; the rest (the field, the list) is this press's.
      earlier.road = { ...road, matches: earlier.road.matches ?? road.matches };
      const seen = await look(session, earlier);
      if (seen === 'unknown') {
        tell(WRITE_NOTICES.unchecked);
        return { outcome: 'unchecked' };
      }
      if (seen !== 'absent') {
        settle(session, key, road, seen);
        return { outcome: 'found', record: seen };
      }
    }
    if (currentSession().id !== session.id) {
      tell(WRITE_NOTICES.notSent);
      return { outcome: 'notSent' };
    }
    const before = earlier?.before ?? new Set(road.known());
    for (const id of ownOf(session, road.target)) before.add(id);
    let record: R | null | undefined;
    try {
      record = await road.send();
    } catch (err) {
      if (!isOutcomeUnknown(err)) {
        sayRefusal(err, road.onRefusal, road.keepsSaid);
        return { outcome: 'refused', error: err };
      }
      // Pending from the first send on, so that either send's record is found; its late reads start again.
      earlier?.stop.abort();
      const entry: PendingCreate<R> = { road, before, stop: new AbortController() };
      pending.set(key, entry as PendingCreate<unknown>);
      const seen = await look(session, entry);
      if (seen !== 'absent' && seen !== 'unknown') {
        settle(session, key, road, seen);
        return { outcome: 'found', record: seen };
      }
      watch(session, key, entry);
      sayMaybeNotSaved();
      return { outcome: 'notShown' };
    }
    // No record in the answer (the session ended on the way): nothing to show, and the field keeps its text.
    if (record === null || record === undefined) return { outcome: 'created', record: null };
    // A later send of the same write that succeeded ends it.
    settle(session, key, road, record);
    return { outcome: 'created', record };
  }

  async function press<R>(road: CreateRoad<R>): Promise<CreateOutcome<R>> {
    const session = writeSessionNow();
    const key = sessionScope(session, createKey(road.target, road.fields));
    inFlight.add(key);
    try {
      // Presses of the same write run one after the other: the second looks for the first's record.
      return await runInScope(client, { session, scope: recordScope('create', createKey(road.target, road.fields)), run: () => run(session, key, road) });
    } catch (err) {
      sayRefusal(err, road.onRefusal, road.keepsSaid);
      return { outcome: 'refused', error: err };
    } finally {
      inFlight.delete(key);
    }
  }

  return {
    press,
    /** Whether a write of these fields to `target` is still pending in this session. */
    isPending: (target: string, fields: CreateFields) => pending.has(sessionScope(writeSessionNow(), createKey(target, fields))),
  };
}

export type CreateWrites = ReturnType<typeof createWrites>;

/** The creates of a screen. */
export function useCreateWrites(lateReadsMs?: readonly number[]): CreateWrites {
  const client = useQueryClient();
  return useMemo(() => createWrites(client, { lateReadsMs }), [client, lateReadsMs]);
}
