// Every write of server data goes through here. Writes to one record share a mutation scope, so the query
// library runs them one at a time in the order the user made them. A write whose answer never said what
// happened is settled by reading the record back, and what the read finds is applied exactly as the answer
// would have been; while its request may still land, its late reads watch the record, and a later write of the
// same fields that it landed over is sent again. Refusals, lost answers and writes a session could not send are
// said here, once, and nowhere else.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { MutationObserver, useIsMutating, useQueryClient, type Mutation, type QueryClient } from '@tanstack/react-query';
import i18n from '../i18n';
import { isOutcomeUnknown, isSaid, isSuperseded, markSaid, serverAnswerStatus } from '../lib/api';
import { reportApiNotice } from '../lib/notices';
import { cleMessageRefus, codeCotisationDe } from '../lib/refusal';
import { currentSession, onSignOut } from '../lib/session';
import type { ApiFn, ApiOptions } from '../lib/types';
import { holdUnload } from '../lib/unsavedText';
import { sessionKeyNow, useApi, useSessionKey, type SessionKey } from './session';

/** Late reads after a read-back that showed nothing: a request held in transit may still land. */
export const LATE_READS_MS = [5000, 15000] as const;

/** Texts of the notices, through the dictionaries. */
export const WRITE_NOTICES = {
  notShown: 'common.maybeNotSaved',
  unchecked: 'common.couldNotCheck',
  notSent: 'common.notSentSessionEnded',
} as const;

function say(message: string): void {
  reportApiNotice({ message, type: 'error' });
}

/** The one notice of a write whose answer was lost and which does not show on the server (yet). */
export function sayMaybeNotSaved(): void {
  say(i18n.t(WRITE_NOTICES.notShown));
}

// Writes a session could not send are said together: a sign-out ends them all at once.
let unsentCount = 0;
function sayNotSent(): void {
  if (unsentCount++ > 0) return;
  setTimeout(() => {
    unsentCount = 0;
    say(i18n.t(WRITE_NOTICES.notSent));
  }, 0);
}

/** Where a road says its failure: the text to say, and the error it came from. */
export type RefusalPlace = (text: string, error: unknown) => void;

/** What a form's error line shows for a failure: a membership refusal's own words, else the error's text. */
export function failureText(err: unknown): string {
  const code = codeCotisationDe(err);
  if (code) return i18n.t(cleMessageRefus(code));
  return err instanceof Error ? err.message.trim() : String(err);
}

/**
 * Says a write's failure once. A refusal (403) and a network failure were said by the call function; the
 * server's own answer (a 4xx with its text) is said here, with its text, in the road's place (a notice by
 * default). A place that keeps what was already said (a form's error line, `keepsSaid`) is given it too. Any
 * other error is its caller's.
 */
export function sayRefusal(err: unknown, where: RefusalPlace = say, keepsSaid = false): void {
  if (isSaid(err)) {
    if (keepsSaid) where(failureText(err), err);
    return;
  }
  if (serverAnswerStatus(err) === null) return;
  const text = err instanceof Error ? err.message.trim() : '';
  where(text || i18n.t('common.error'), err);
  markSaid(err);
}

/** The records that take writes one at a time. */
export type RecordKind =
  | 'card'
  | 'checklist'
  | 'item'
  | 'comment'
  | 'label'
  | 'column'
  | 'project'
  | 'organisation'
  | 'member'
  | 'notification'
  | 'user'
  | 'prefs'
  | 'ai'
  | 'tokens'
  | 'create';

/** The scope of one record: its kind and id (a member is its group's id and the user's). */
export function recordScope(kind: RecordKind, ...ids: readonly (string | number)[]): string {
  return [kind, ...ids.map(String)].join(':');
}

// ---------------------------------------------------------------------------
// Sessions: a write belongs to the session it was made in. It is sent only while that session lasts, its scope
// is that session's, and its late reads end with it.

export interface WriteSession {
  /** Changes whenever another session takes the place of this one (`currentSession().id`). */
  id: number;
  key: SessionKey;
}

export function writeSessionNow(): WriteSession {
  return { id: currentSession().id, key: sessionKeyNow() };
}

const isCurrent = (s: WriteSession) => currentSession().id === s.id;

/** The library's scope of a record's writes in one session. */
export function sessionScope(s: WriteSession, scope: string): string {
  return JSON.stringify([s.key[0], s.key[1], s.id]) + ' ' + scope;
}

const NOT_SENT = Symbol('notSent');

function notSentError(): Error {
  return Object.assign(new Error('not sent'), { [NOT_SENT]: true });
}

const isNotSent = (err: unknown) => err instanceof Error && (err as Error & { [NOT_SENT]?: true })[NOT_SENT] === true;

// Late reads of every session end at a sign-out; the next session starts with a fresh signal.
let sessionEnds = new AbortController();
onSignOut(() => {
  sessionEnds.abort();
  sessionEnds = new AbortController();
});

/** Waits `ms`; false when the signal ended the wait first. */
function wait(ms: number, signal: AbortSignal): Promise<boolean> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve(false);
    const stop = () => {
      clearTimeout(timer);
      resolve(false);
    };
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', stop);
      resolve(true);
    }, ms);
    signal.addEventListener('abort', stop, { once: true });
  });
}

/** Either signal ends it. */
function eitherSignal(a: AbortSignal, b?: AbortSignal): AbortSignal {
  if (!b) return a;
  const both = new AbortController();
  const end = () => both.abort();
  if (a.aborted || b.aborted) both.abort();
  a.addEventListener('abort', end, { once: true });
  b.addEventListener('abort', end, { once: true });
  return both.signal;
}

/**
 * The one late-read rule: after each wait of the schedule, while the write's session lasts, `step` looks at the
 * server; it returns true once the write is settled, which ends the reads.
 */
export async function lateReads(session: WriteSession, schedule: readonly number[], step: () => Promise<boolean>, signal?: AbortSignal): Promise<void> {
  const ends = eitherSignal(sessionEnds.signal, signal);
  for (const ms of schedule) {
    if (!(await wait(ms, ends))) return;
    if (!isCurrent(session)) return;
    if (await step()) return;
  }
}

/** A read that cannot be made (it threw, or gave nothing) is unknown: null. */
export async function readSafely<R>(read: (() => Promise<R | null | undefined>) | undefined): Promise<R | null> {
  if (!read) return null;
  try {
    return (await read()) ?? null;
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------------------
// The engine: one mutation per write, in its record's scope, through the library's mutation observer.

/** What every write is run with: its scope, what it tells the library, and its function. */
export interface EngineRun<T> {
  session: WriteSession;
  /** The record's scope (`recordScope`). */
  scope: string;
  /** Kept on the mutation: which fields it sets, for the busy controls. */
  meta?: Record<string, unknown>;
  run: () => Promise<T>;
}

/** Runs a write as a mutation of its session's scope; the page asks before it goes while the write waits or runs. */
export function runInScope<T>(client: QueryClient, { session, scope, meta, run }: EngineRun<T>): Promise<T> {
  const release = holdUnload();
  const observer = new MutationObserver<T, Error, void>(client, {
    mutationKey: ['write', sessionScope(session, scope)],
    scope: { id: sessionScope(session, scope) },
    meta: { ...meta, record: scope, session: session.id },
    // The call function retries; the scope, not the connection, decides when a write waits.
    retry: false,
    networkMode: 'always',
    mutationFn: run,
  });
  return observer.mutate().finally(release);
}

/** Every write of the session that is under way or waiting has settled. */
export function writesSettled(client: QueryClient, sessionId = currentSession().id): Promise<void> {
  const cache = client.getMutationCache();
  const pending = () => cache.findAll({ status: 'pending', predicate: (m: Mutation<any, any, any, any>) => m.options.meta?.session === sessionId }).length;
  if (pending() === 0) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = cache.subscribe(() => {
      if (pending() > 0) return;
      stop();
      resolve();
    });
  });
}

// ---------------------------------------------------------------------------
// Record writes.

export interface RecordWrite<R> {
  /** The record written to (`recordScope`). */
  scope: string;
  /** The fields the write sets: a later write that sets them all takes this one's place. */
  fields?: readonly string[];
  /** The write deletes its record: it takes the place of every earlier write to it. */
  deletes?: boolean;
  /** Sends the write through `call`, which stops repeating once a later write that covers it waits. */
  send: (call: ApiFn) => Promise<R | null | undefined>;
  /** Reads the record from the server itself (never a cache); null (or a throw) when unreadable. */
  readBack?: () => Promise<R | null | undefined>;
  /** Whether a record read back holds the write; without it, any record read back does. */
  shows?: (record: R) => boolean;
  /** Puts the server's record on screen, from the answer or a read-back alike. */
  apply?: (record: R) => void;
  /** An editor's field still holds exactly what was sent (or the screen still shows the record). */
  holds?: () => boolean;
  /** The write's follow-up (closing its editor): only once it is known made, and only while `holds()`. */
  close?: () => void;
  /** Keeps reading back in the background after a read-back that did not show the write (the default). */
  lateReads?: boolean;
  /** Where the server's refusal is said (a form's error line, a dialog); by default a notice. */
  onRefusal?: RefusalPlace;
  /** `onRefusal` is a form's error line: it shows a failure the call function has said as well. */
  keepsSaid?: boolean;
}

/**
 * `done`: the server answered (record: its answer). `applied`: the answer was lost and the read-back shows
 * the write. `notShown`: it does not show, and the user was told it may not have been saved. `moot`: a later
 * write that covers this one took its place before this one was known; nothing was said. `refused`: the server
 * (or the network) refused it; the user was told, and what the server holds is on screen. `notSent`: its session
 * ended before it went; the user was told.
 */
export type WriteOutcome<R> =
  | { outcome: 'done'; record: R | null }
  | { outcome: 'applied'; record: R }
  | { outcome: 'notShown' }
  | { outcome: 'moot' }
  | { outcome: 'refused'; error: unknown }
  | { outcome: 'notSent' };

/** Whether a write is known made. */
export const isMade = (r: WriteOutcome<unknown>) => r.outcome === 'done' || r.outcome === 'applied';

export interface WriteOptions {
  /** Ends the late reads (for tests; the session's end always does). */
  signal?: AbortSignal;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
  /** For tests: the session the write belongs to (by default the current one). */
  session?: WriteSession;
}

type Phase = 'waiting' | 'running' | 'made' | 'unresolved' | 'ended';

interface Entry {
  seq: number;
  road: RecordWrite<any>;
  phase: Phase;
  /** A write sent again once: never again. */
  resent: boolean;
  api: ApiFn;
  options: WriteOptions;
}

/** The writes of each record scope, per client, while one of them may still matter to another. */
const registries = new WeakMap<QueryClient, Map<string, Entry[]>>();
let nextSeq = 1;

function entriesOf(client: QueryClient, scope: string): Entry[] {
  let byScope = registries.get(client);
  if (!byScope) registries.set(client, (byScope = new Map()));
  let list = byScope.get(scope);
  if (!list) byScope.set(scope, (list = []));
  return list;
}

/** Forgets the scope's writes once none is waiting, running or unresolved. */
function prune(client: QueryClient, scope: string): void {
  const list = entriesOf(client, scope);
  if (list.every((e) => e.phase === 'made' || e.phase === 'ended')) registries.get(client)?.delete(scope);
}

const fieldsOf = (road: Pick<RecordWrite<never>, 'fields'>) => road.fields ?? [];

/** `later` sets every field of `earlier` (a delete sets them all). */
function covers(later: Entry, earlier: Entry): boolean {
  if (later.road.deletes) return true;
  const mine = fieldsOf(earlier.road);
  return mine.length > 0 && mine.every((f) => fieldsOf(later.road).includes(f));
}

/** Two writes set a field in common (a delete meets every write). */
function overlaps(a: Entry, b: Entry): boolean {
  if (a.road.deletes || b.road.deletes) return true;
  const mine = fieldsOf(a.road);
  return mine.some((f) => fieldsOf(b.road).includes(f));
}

/** Runs one write in its record's scope; resolves once it is settled (see `WriteOutcome`). Never rejects. */
export function writeRecord<R>(client: QueryClient, api: ApiFn, road: RecordWrite<R>, options: WriteOptions = {}): Promise<WriteOutcome<R>> {
  return writeEntry(client, api, road, options, false);
}

function writeEntry<R>(client: QueryClient, api: ApiFn, road: RecordWrite<R>, options: WriteOptions, resent: boolean): Promise<WriteOutcome<R>> {
  const session = options.session ?? writeSessionNow();
  const full = sessionScope(session, road.scope);
  const list = entriesOf(client, full);
  const entry: Entry = { seq: nextSeq++, road, phase: 'waiting', resent, api, options };
  list.push(entry);
  const later = () => list.filter((e) => e.seq > entry.seq);
  const settle = (phase: Phase) => {
    entry.phase = phase;
    prune(client, full);
  };
  const finish = (phase: Phase, outcome: WriteOutcome<R>) => {
    settle(phase);
    return outcome;
  };
  const closeIfHolds = () => {
    if (road.close && (road.holds?.() ?? true)) road.close();
  };
  const sees = (record: R | null): record is R => record !== null && (road.shows?.(record) ?? true);
  /** A later write that waits covers this one: its answer will be the record's state. */
  const coveredLater = () => later().some((e) => e.phase === 'waiting' && covers(e, entry));
  const call = ((method, path, body, o?: ApiOptions) => {
    if (!isCurrent(session)) throw notSentError();
    return api(method, path, body, { ...o, superseded: coveredLater });
  }) as ApiFn;

  // While this write's request may still land, its late reads watch the record. A later write of the same
  // fields under way is left to its own answer; one that is made wins: if the server then shows this write's
  // values over it, it is sent again, once.
  const watch = () =>
    lateReads(
      session,
      options.lateReadsMs ?? LATE_READS_MS,
      async () => {
        const busy = () => later().some((e) => (e.phase === 'waiting' || e.phase === 'running') && overlaps(e, entry));
        if (busy()) return false;
        const seen = await readSafely(road.readBack);
        if (seen === null || busy() || !isCurrent(session)) return false;
        const made = later().filter((e) => e.phase === 'made' && overlaps(e, entry));
        const last = made.at(-1);
        if (!last) {
          if (!sees(seen)) return false;
          road.apply?.(seen);
          closeIfHolds();
          settle('made');
          return true;
        }
        if (last.road.shows?.(seen) ?? true) return false;
        if (!sees(seen)) return false;
        settle('ended');
        if (!last.resent) {
          last.resent = true;
          void writeEntry(client, last.api, last.road, { ...last.options, session }, true);
        }
        return true;
      },
      options.signal,
    ).finally(() => {
      if (entry.phase === 'unresolved') settle('ended');
    });

  const unresolved = (outcome: WriteOutcome<R>) => {
    entry.phase = 'unresolved';
    if (road.readBack && road.lateReads !== false) void watch();
    else settle('ended');
    return outcome;
  };

  const run = async (): Promise<WriteOutcome<R>> => {
    entry.phase = 'running';
    let answer: R | null | undefined;
    try {
      answer = await road.send(call);
    } catch (err) {
      if (isNotSent(err)) {
        sayNotSent();
        return finish('ended', { outcome: 'notSent' });
      }
      if (!isOutcomeUnknown(err)) {
        // Gave way before it could have acted: the later write carries the user's intent.
        if (isSuperseded(err)) return finish('ended', { outcome: 'moot' });
        sayRefusal(err, road.onRefusal, road.keepsSaid);
        // The page goes back to what the server holds.
        const seen = await readSafely(road.readBack);
        if (seen !== null && isCurrent(session)) road.apply?.(seen);
        return finish('ended', { outcome: 'refused', error: err });
      }
      const seen = await readSafely(road.readBack);
      // What the server holds is shown either way; the editor stays open unless the write shows.
      if (seen !== null && isCurrent(session)) road.apply?.(seen);
      if (sees(seen)) {
        closeIfHolds();
        return finish('made', { outcome: 'applied', record: seen });
      }
      // A later write that covers this one takes its place; the request may still land, so it is watched.
      if (coveredLater()) return unresolved({ outcome: 'moot' });
      // A write sent again that fails says what any write says.
      sayMaybeNotSaved();
      return unresolved({ outcome: 'notShown' });
    }
    // No answer once the session has gone: the call was refused for it (the call function said so).
    if ((answer === null || answer === undefined) && !isCurrent(session)) return finish('ended', { outcome: 'notSent' });
    if (answer !== null && answer !== undefined) road.apply?.(answer);
    closeIfHolds();
    return finish('made', { outcome: 'done', record: answer ?? null });
  };

  return runInScope(client, { session, scope: road.scope, meta: { fields: fieldsOf(road) }, run }).catch((err: unknown) => {
    // A road's own code threw: nothing is known of the server.
    sayRefusal(err, road.onRefusal, road.keepsSaid);
    return finish('ended', { outcome: 'refused', error: err });
  });
}

/** Writes of one screen, in the session of the moment. */
export function useRecordWrites(api: ApiFn, lateReadsMs?: readonly number[]) {
  const client = useQueryClient();
  const apiRef = useRef(api);
  apiRef.current = api;
  return useCallback(
    <R,>(road: RecordWrite<R>) => writeRecord(client, ((...a: Parameters<ApiFn>) => apiRef.current(...a)) as ApiFn, road, { lateReadsMs }),
    [client, lateReadsMs],
  );
}

export type WriteFn = ReturnType<typeof useRecordWrites>;

/** What a resource's writes need: the session's call function and key, the query client and the writer. */
export function useResourceWrites() {
  const api = useApi();
  const session = useSessionKey();
  const client = useQueryClient();
  const write = useRecordWrites(api);
  return { api, session, client, write };
}

/** Whether a write to the record is under way or waiting in this session: its controls show it. */
export function useRecordBusy(scope: string | null): boolean {
  const sessionKey = useSessionKey();
  const filters = useMemo(
    () => ({ predicate: (m: Mutation<any, any, any, any>) => m.options.meta?.record === scope && m.options.meta?.session === currentSession().id }),
    // The session's id moves with its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [scope, sessionKey],
  );
  return useIsMutating(filters) > 0 && scope !== null;
}

/** The follow-up of a screen's writes runs only while it is still there: `alive()` says so. */
export function useStillShown(): () => boolean {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);
  return useCallback(() => alive.current, []);
}
