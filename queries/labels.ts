// A project's labels: the list (the card sheet reads the same key), a label's edit and its deletion.
import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { asList, cardEndpoints, paths, type Label } from '../lib/records';
import type { ApiFn } from '../lib/types';
import type { CreateRoad } from './creates';
import type { Editor, RoadContext } from './projects';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useResourceWrites, type RecordWrite, type RefusalPlace, type WriteOutcome } from './write';

export const labelsKey = (session: SessionKey, projectId: string) => dataKey(session, 'project', projectId, 'labels');

export function useLabelsQuery(projectId: string | null) {
  const session = useSessionKey();
  const api = useApi();
  return useQuery({
    queryKey: labelsKey(session, projectId ?? ''),
    enabled: false,
    queryFn: async () => asList<Label>(await api('GET', paths.projectLabels(projectId!))),
  });
}

/** The project's labels for a read-back, silent: null when they cannot be read. */
export async function readLabels(api: ApiFn, projectId: string): Promise<Label[] | null> {
  const list = await api('GET', paths.projectLabels(projectId), undefined, { silent: true });
  return list === null ? null : asList<Label>(list);
}

export function labelEditRoad(
  { client, api, session }: RoadContext,
  projectId: string,
  id: string,
  body: { name: string; color: string },
  editor: Editor,
): RecordWrite<Label> {
  return {
    scope: recordScope('label', id),
    fields: ['name', 'color'],
    send: (call) => call<Label>('PATCH', paths.label(id), body),
    readBack: async () => (await readLabels(api, projectId))?.find((l) => l.id === id) ?? null,
    shows: (l) => l.name === body.name && l.color === body.color,
    apply: (l) => client.setQueryData<Label[]>(labelsKey(session, projectId), (list) => list?.map((x) => (x.id === l.id ? { ...x, ...l } : x))),
    lateReads: true,
    ...editor,
  };
}

export function useLabelWrites(projectId: string | null) {
  const { api, session, client, write } = useResourceWrites();
  return useMemo(() => {
    const ctx = { client, api, session };
    return {
      edit: (id: string, body: { name: string; color: string }, editor: Editor): Promise<WriteOutcome<Label>> =>
        write(labelEditRoad(ctx, projectId!, id, body, editor)),
      remove: (id: string, onRefusal?: RefusalPlace): Promise<WriteOutcome<Label[]>> =>
        write<Label[]>({
          scope: recordScope('label', id),
          onRefusal,
          deletes: true,
          send: async (call) => {
            await call('DELETE', paths.label(id));
            return undefined;
          },
          readBack: () => readLabels(api, projectId!),
          shows: (list) => !list.some((l) => l.id === id),
          apply: (list) => client.setQueryData(labelsKey(session, projectId!), list),
          lateReads: true,
        }),
    };
  }, [api, session, client, write, projectId]);
}

/** A new label of the project, as a create: what it sends, and what tells it among the project's labels. */
export function createLabelRoad(api: ApiFn, projectId: string, name: string, color: string): Pick<CreateRoad<Label>, 'target' | 'fields' | 'send' | 'id' | 'matches'> {
  return {
    target: 'labels:' + projectId,
    // The colour is part of what is sent: the same name in another colour is another label.
    fields: { name, color },
    send: () => cardEndpoints(api).createLabel(projectId, name, color),
    id: (l) => l.id,
    matches: (l) => l.name === name && String(l.color).toLowerCase() === color.toLowerCase(),
  };
}
