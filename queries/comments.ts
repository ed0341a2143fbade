// A card's comments: the list, a new comment (a create), an edit and a deletion (each in the comment's scope).
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useMemo } from 'react';
import { isRecord } from '../lib/cards/comments';
import type { CreateRoad } from './creates';
import { asList, paths, type CallFn, type Comment } from '../lib/records';
import type { ApiFn } from '../lib/types';
import { dataKey, useSessionKey, type SessionKey } from './session';
import { recordScope, type RecordWrite } from './write';

export const commentsKey = (s: SessionKey, cardId: string) => dataKey(s, 'card', cardId, 'comments');

export const loadComments = async (api: CallFn, cardId: string): Promise<Comment[]> => asList<Comment>(await api('GET', paths.cardComments(cardId)));

/** The card's comments query (the sheet loads it with the card). */
export const commentsQuery = (s: SessionKey, api: CallFn, cardId: string) => ({
  queryKey: commentsKey(s, cardId),
  queryFn: () => loadComments(api, cardId),
});

/**
 * The comments of one card for a sheet: `read` reads them from the server (silent, shown once read), and the
 * roads of an edit, a deletion and a new comment. `api`: the sheet's call function.
 */
export function useCommentWrites(api: ApiFn, cardId: string | null, read: () => Promise<Comment[] | null>) {
  const client = useQueryClient();
  const session = useSessionKey();
  const key = useMemo(() => (cardId ? commentsKey(session, cardId) : null), [session, cardId]);
  const set = useCallback(
    (change: (list: Comment[]) => Comment[]) => {
      if (key) client.setQueryData<Comment[]>(key, (old) => change(asList<Comment>(old)));
    },
    [client, key],
  );
  const shown = useCallback((change: (list: Comment[]) => Comment[]) => change(asList<Comment>(key ? client.getQueryData(key) : [])), [client, key]);

  const edit = (id: string, content: string, editor: Pick<RecordWrite<Comment[]>, 'holds' | 'close' | 'onRefusal'>): RecordWrite<Comment[]> => ({
    scope: recordScope('comment', id),
    fields: ['content'],
    send: async (call) => {
      await call('PATCH', paths.comment(id), { content });
      return shown((list) => list.map((x) => (x.id === id ? { ...x, content } : x)));
    },
    readBack: read,
    shows: (list) => list.some((x) => x.id === id && x.content === content),
    apply: (list) => set(() => list),
    lateReads: true,
    ...editor,
  });

  const remove = (id: string, editor: Pick<RecordWrite<Comment[]>, 'close'> = {}): RecordWrite<Comment[]> => ({
    scope: recordScope('comment', id),
    deletes: true,
    send: async (call) => {
      await call('DELETE', paths.comment(id));
      return shown((list) => list.filter((x) => x.id !== id));
    },
    readBack: read,
    shows: (list) => !list.some((x) => x.id === id),
    apply: (list) => set(() => list),
    lateReads: true,
    ...editor,
  });

  /** A new comment by `author` (the signed-in user's name); `known` lists the ids shown now. */
  const create = (
    content: string,
    author: string | null,
    known: () => Iterable<string>,
    field: Pick<CreateRoad<Comment>, 'holds' | 'clear'>,
  ): CreateRoad<Comment> | null => {
    if (!cardId) return null;
    const mine = (x: Comment) => !x.user_name || !author || x.user_name === author;
    return {
      target: 'comments:' + cardId,
      fields: { content },
      send: async () => {
        const made = await api<Comment>('POST', paths.cardComments(cardId), { content });
        // No record (the session ended): nothing to show, and the draft stays.
        if (!isRecord(made)) throw new Error('no record');
        return made;
      },
      list: read,
      id: (x) => x.id,
      matches: (x) => x.content === content && mine(x),
      known,
      show: (made) => {
        if (made) set((list) => (list.some((x) => x.id === made.id) ? list : [...list, made]));
      },
      ...field,
    };
  };

  return { edit, remove, create, set };
}
