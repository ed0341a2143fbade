// Share capture's server work: the project list, the existing-card search (each query under its
// own key, so an answer older than the latest query is never shown), and the uploads.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { makeApi, uploadFile } from '../../lib/api';
import { asList, paths, type CardSearchHit, type Project } from '../../lib/records';
import { DEFAULT_MEDIA_TYPE } from '../../lib/cards/attachments';
import { UNNAMED_FILE, type SharedFile } from '../../lib/cards/share';

export const SEARCH_DELAY_MS = 300;

export function useShareProjects(serverUrl: string, token: string) {
  const api = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const query = useQuery({
    queryKey: ['share-capture', 'projects'],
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
export function useCardSearch(serverUrl: string, token: string, enabled: boolean, projectId: string | null, text: string) {
  const api = useMemo(() => makeApi(serverUrl, token || null), [serverUrl, token]);
  const [asked, setAsked] = useState<{ projectId: string; q: string; n: number } | null>(null);
  const n = useRef(0);
  useEffect(() => {
    if (!enabled || !projectId) return;
    const timer = setTimeout(() => setAsked({ projectId, q: text, n: ++n.current }), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [enabled, projectId, text]);
  const query = useQuery({
    queryKey: ['share-capture', 'search', asked?.projectId ?? '', asked?.q ?? '', asked?.n ?? 0],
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

/** Reads a shared file and sends it to the card; throws when it cannot be read or sent. */
export async function uploadSharedFile(serverUrl: string, cardId: string, file: SharedFile): Promise<void> {
  const res = await fetch(file.path);
  if (!res.ok) throw new Error(String(res.status));
  const content = await res.blob();
  const type = file.mimeType || content.type || DEFAULT_MEDIA_TYPE;
  const form = new FormData();
  form.append('file', new Blob([content], { type }), file.fileName || UNNAMED_FILE);
  await uploadFile(serverUrl, paths.cardAttachments(cardId), form);
}
