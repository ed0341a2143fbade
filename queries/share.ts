// Share capture's server work: the project list, the existing-card search (each query under its own key,
// so an answer older than the latest query is never shown), the new card or comment, and the uploads.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { uploadFile } from '../lib/api';
import { asList, firstColumnOfType, paths, projectColumns, type Card, type CardSearchHit, type Comment, type Project } from '../lib/records';
import { DEFAULT_MEDIA_TYPE } from '../lib/cards/attachments';
import { UNNAMED_FILE, type SharedFile } from '../lib/cards/share';
import { useCreateWrites } from './creates';
import type { CreateOutcome } from './creates';
import { dataKey, useApi, useSessionKey } from './session';

export const SEARCH_DELAY_MS = 300;

export function useShareProjects() {
  const api = useApi();
  const query = useQuery({
    queryKey: dataKey(useSessionKey(), 'share-capture', 'projects'),
    enabled: false,
    queryFn: async () => asList<Project>(await api<Project[]>('GET', paths.projects(), undefined, { silent: true })),
  });
  const { refetch } = query;
  const [loading, setLoading] = useState(true);
  const [projects, setProjects] = useState<Project[] | null>(null);
  useEffect(() => {
    // Once per mount.
    let alive = true;
    void refetch().then((r) => {
      if (!alive) return;
      setProjects(r.data ?? []);
      setLoading(false);
    });
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return { projects: projects ?? [], arrived: projects !== null, loading };
}

/** Searches the project's cards 300 ms after the last change; empty text searches too. */
export function useCardSearch(enabled: boolean, projectId: string | null, text: string) {
  const api = useApi();
  const session = useSessionKey();
  const [asked, setAsked] = useState<{ projectId: string; q: string; n: number } | null>(null);
  const n = useRef(0);
  useEffect(() => {
    if (!enabled || !projectId) return;
    const timer = setTimeout(() => setAsked({ projectId, q: text, n: ++n.current }), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [enabled, projectId, text]);
  const query = useQuery({
    queryKey: dataKey(session, 'share-capture', 'search', asked?.projectId ?? '', asked?.q ?? '', asked?.n ?? 0),
    enabled: enabled && asked !== null,
    gcTime: 0,
    queryFn: async () => {
      try {
        return asList<CardSearchHit>(await api('GET', paths.cardSearch(asked!.projectId, asked!.q), undefined, { silent: true }));
      } catch {
        return [];
      }
    },
  });
  return { results: enabled ? query.data ?? [] : [], searching: enabled && query.isFetching };
}

export interface CapturedCard {
  project_id: string;
  title: string;
  description?: string;
}

/** The card or comment made from shared content: creates whose lost answer is looked for on the server. */
export function useShareWrites() {
  const api = useApi();
  const [serverUrl] = useSessionKey();
  const writes = useCreateWrites();

  /** A new card in the project's inbox, which is where a card whose answer was lost is looked for. */
  const createCard = useCallback(
    async (fields: CapturedCard): Promise<CreateOutcome<Card>> => {
      const listInbox = async () => {
        const inbox = firstColumnOfType(projectColumns(await api<Project>('GET', paths.project(fields.project_id), undefined, { silent: true })), 'gtd_inbox');
        return inbox ? asList<Card>(await api<Card[]>('GET', paths.columnCards(inbox.id), undefined, { silent: true })) : null;
      };
      const before = ((await listInbox()) ?? []).map((k) => k.id);
      return writes.press<Card>({
        target: 'capture:' + fields.project_id,
        fields: { ...fields },
        send: async () => {
          const card = await api<Card>('POST', paths.quickCapture(), fields);
          return card && typeof card.id === 'string' ? card : null;
        },
        list: listInbox,
        id: (k) => k.id,
        matches: (k) => k.title === fields.title && (k.description ?? '') === (fields.description ?? ''),
        known: () => before,
      });
    },
    [api, writes],
  );

  /** A comment on an existing card. */
  const addComment = useCallback(
    async (cardId: string, content: string): Promise<CreateOutcome<Comment>> => {
      const listComments = async () => asList<Comment>(await api<Comment[]>('GET', paths.cardComments(cardId), undefined, { silent: true }));
      const before = (await listComments()).map((x) => x.id);
      return writes.press<Comment>({
        target: 'comments:' + cardId,
        fields: { content },
        send: async () => (await api<Comment>('POST', paths.cardComments(cardId), { content })) || null,
        list: listComments,
        id: (x) => x.id,
        known: () => before,
      });
    },
    [api, writes],
  );

  /** Reads a shared file and sends it to the card; throws when it cannot be read or sent. */
  const uploadSharedFile = useCallback(
    async (cardId: string, file: SharedFile): Promise<void> => {
      const res = await fetch(file.path);
      if (!res.ok) throw new Error(String(res.status));
      const content = await res.blob();
      const type = file.mimeType || content.type || DEFAULT_MEDIA_TYPE;
      const form = new FormData();
      form.append('file', new Blob([content], { type }), file.fileName || UNNAMED_FILE);
      await uploadFile(serverUrl, paths.cardAttachments(cardId), form);
    },
    [serverUrl],
  );

  return useMemo(() => ({ createCard, addComment, uploadSharedFile }), [createCard, addComment, uploadSharedFile]);
}
