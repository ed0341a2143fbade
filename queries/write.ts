// Every write to a record goes through here. Writes to one record share a mutation scope, so the query
// library runs them one at a time in the order the user made them; once a later one waits, the earlier one
// makes no further attempt. A write whose answer never said what happened is settled by reading the record
// back, and what the read finds is applied exactly as the answer would have been.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useIsMutating, useQueryClient, type Mutation, type QueryClient } from '@tanstack/react-query';
import { isOutcomeUnknown, isSuperseded } from '../lib/api';
import { LATE_READS_MS, sayMaybeNotSaved } from '../lib/writeOutcome';
import type { ApiFn, ApiOptions } from '../lib/types';
import { useApi, useSessionKey } from './session';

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
  | 'tokens';

/** The scope of one record: its kind and id (a member is its group's id and the user's). */
export function recordScope(kind: RecordKind, ...ids: readonly (string | number)[]): string {
  return [kind, ...ids.map(String)].join(':');
}

export interface RecordWrite<R> {
  /** The record written to (`recordScope`). */
  scope: string;
  /** The fields the write sets: a later write that sets them all makes this one's lost answer moot. */
  fields?: readonly string[];
  /** Sends the write through `call`, which stops repeating once a later write to the record waits. */
  send: (call: ApiFn) => Promise<R | null | undefined>;
  /** Reads the record from the server itself (never a cache); null (or a throw) when unreadable. */
  readBack?: () => Promise<R | null | undefined>;
  /** Whether a record read back holds the write; without it, any record read back does. */
  shows?: (record: R) => boolean;
  /** Puts the server's record on screen, from the answer or a read-back alike. */
  apply?: (record: R) => void;
  /** An editor's field still holds exactly what was sent. */
  holds?: () => boolean;
  /** Closes the editor: only once the write is known to be made, and only while `holds()`. */
  close?: () => void;
  /** Keeps reading back in the background after a read-back that did not show the write. */
  lateReads?: boolean;
}

/**
 * `done`: the server answered (record: its answer). `applied`: the answer was lost and the read-back shows
 * the write. `notShown`: it does not show, and the user was told it may not have been saved. `moot`: a later
 * write to the record that sets the same fields took over before this one was known; nothing was said.
 * A refusal or an error the server answered is thrown.
 */
export type WriteOutcome<R> =
  | { outcome: 'done'; record: R | null }
  | { outcome: 'applied'; record: R }
  | { outcome: 'notShown' }
  | { outcome: 'moot' };

export interface WriteOptions {
  /** Ends the late reads (the screen went away). */
  signal?: AbortSignal;
  /** For tests: the waits of the late reads. */
  lateReadsMs?: readonly number[];
}

const scopeOf = (m: Mutation<any, any, any, any>) => m.options.scope?.id;

/** Later writes to `scope` than `mine`, waiting or running. */
function laterWrites(client: QueryClient, scope: string, mine: number): Mutation<any, any, any, any>[] {
  return client
    .getMutationCache()
    .getAll()
    .filter((m) => scopeOf(m) === scope && m.mutationId > mine && m.state.status === 'pending');
}

function wait(ms: number, signal?: AbortSignal): Promise<boolean> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve(false);
    const stop = () => {
      clearTimeout(timer);
      resolve(false);
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve(true);
    }, ms);
    signal?.addEventListener('abort', stop, { once: true });
  });
}

async function readSafely<R>(read: (() => Promise<R | null | undefined>) | undefined): Promise<R | null> {
  if (!read) return null;
  try {
    return (await read()) ?? null;
  } catch {
    return null;
  }
}

/** Runs one write in its record's scope; resolves once it is settled (see `WriteOutcome`). */
export function writeRecord<R>(
  client: QueryClient,
  api: ApiFn,
  road: RecordWrite<R>,
  options: WriteOptions = {},
): Promise<WriteOutcome<R>> {
  const { signal, lateReadsMs = LATE_READS_MS } = options;
  let mine = -1;
  const later = () => laterWrites(client, road.scope, mine);
  const closeIfHolds = () => {
    if (road.close && (road.holds?.() ?? true)) road.close();
  };
  const sees = (record: R | null): record is R => record !== null && (road.shows?.(record) ?? true);
  const call = ((method, path, body, o?: ApiOptions) => api(method, path, body, { ...o, superseded: () => later().length > 0 })) as ApiFn;
  /** A later waiting write sets every field of this one. */
  const coveredLater = () => {
    const fields = road.fields ?? [];
    return fields.length > 0 && later().some((m) => fields.every((f) => (m.meta?.fields as readonly string[] | undefined)?.includes(f)));
  };

  // A request held in transit may still land; a later write to the record ends the reads, since its answer
  // is then the record's state.
  const lateRead = async () => {
    for (const ms of lateReadsMs) {
      if (!(await wait(ms, signal))) return;
      if (later().length > 0) return;
      const seen = await readSafely(road.readBack);
      if (later().length > 0 || signal?.aborted) return;
      if (sees(seen)) {
        road.apply?.(seen);
        closeIfHolds();
        return;
      }
    }
  };

  const run = async (): Promise<WriteOutcome<R>> => {
    let answer: R | null | undefined;
    try {
      answer = await road.send(call);
    } catch (err) {
      if (!isOutcomeUnknown(err)) {
        // Gave way before it could have acted: the later write carries the user's intent.
        if (isSuperseded(err)) return { outcome: 'moot' };
        throw err;
      }
      const seen = await readSafely(road.readBack);
      // What the server holds is shown either way; the editor stays open unless the write shows.
      if (seen !== null) road.apply?.(seen);
      if (sees(seen)) {
        closeIfHolds();
        return { outcome: 'applied', record: seen };
      }
      if (isSuperseded(err) && coveredLater()) return { outcome: 'moot' };
      sayMaybeNotSaved();
      if (road.lateReads && road.readBack) void lateRead();
      return { outcome: 'notShown' };
    }
    if (answer !== null && answer !== undefined) road.apply?.(answer);
    closeIfHolds();
    return { outcome: 'done', record: answer ?? null };
  };

  const mutation = client.getMutationCache().build(client, {
    mutationKey: ['write', road.scope],
    scope: { id: road.scope },
    meta: { fields: road.fields ?? [] },
    // The call function retries; the scope, not the connection, decides when a write waits.
    retry: false,
    networkMode: 'always',
    mutationFn: run,
  });
  mine = mutation.mutationId;
  return mutation.execute(undefined) as Promise<WriteOutcome<R>>;
}

/** Writes of one screen: late reads end when it goes. */
export function useRecordWrites(api: ApiFn, lateReadsMs?: readonly number[]) {
  const client = useQueryClient();
  const stop = useRef<AbortController | null>(null);
  useEffect(() => {
    const c = new AbortController();
    stop.current = c;
    return () => c.abort();
  }, []);
  const apiRef = useRef(api);
  apiRef.current = api;
  return useCallback(
    <R,>(road: RecordWrite<R>) =>
      writeRecord(client, ((...a: Parameters<ApiFn>) => apiRef.current(...a)) as ApiFn, road, { signal: stop.current?.signal, lateReadsMs }),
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

/** Whether a write to the record is under way or waiting: its controls show it. */
export function useRecordBusy(scope: string | null): boolean {
  const filters = useMemo(() => ({ mutationKey: ['write', scope ?? ''], exact: true }), [scope]);
  return useIsMutating(filters) > 0 && scope !== null;
}
