// Query keys and loaders of the card sheet, one key per server resource, so that other screens (and
// the sections still to come) can read, update or invalidate the same records.
import type { QueryClient } from '@tanstack/react-query';
import {
  asList,
  cardEndpoints,
  projectEndpoints,
  type Activity,
  type CallFn,
  type CardDetailRecord,
  type Comment,
  type Label,
  type Project,
} from '../../lib/records';

export const sheetKeys = {
  card: (cardId: string) => ['card', cardId] as const,
  comments: (cardId: string) => ['card', cardId, 'comments'] as const,
  activities: (cardId: string) => ['card', cardId, 'activities'] as const,
  project: (projectId: string) => ['project', projectId] as const,
  projectLabels: (projectId: string) => ['project', projectId, 'labels'] as const,
};

/** The detail with its lists made safe to read: anything not an array is an empty list. */
export function normaliseDetail(d: CardDetailRecord): CardDetailRecord {
  return {
    ...d,
    labels: asList<Label>(d.labels),
    members: asList(d.members),
    checklists: asList(d.checklists).map((x: any) => ({ ...x, items: asList(x?.items) })),
  };
}

export const sheetLoaders = {
  card: async (api: CallFn, cardId: string): Promise<CardDetailRecord | null> => {
    const d = await cardEndpoints(api).card(cardId);
    return d ? normaliseDetail(d) : null;
  },
  comments: (api: CallFn, cardId: string): Promise<Comment[]> => cardEndpoints(api).comments(cardId),
  activities: (api: CallFn, cardId: string): Promise<Activity[]> => cardEndpoints(api).activities(cardId),
  // The raw answers are kept, so that a screen sharing the key reads the same record.
  project: async (api: CallFn, projectId: string): Promise<Project | null> => (await projectEndpoints(api).project(projectId)) ?? null,
  projectLabels: (api: CallFn, projectId: string): Promise<Label[]> => cardEndpoints(api).projectLabels(projectId),
};

/** Applies a change to the cached detail at once; null when no detail is held. */
export function updateCachedDetail(
  client: QueryClient,
  cardId: string,
  change: (d: CardDetailRecord) => CardDetailRecord,
): CardDetailRecord | null {
  let next: CardDetailRecord | null = null;
  client.setQueryData<CardDetailRecord | null>(sheetKeys.card(cardId), (cur) => {
    if (!cur) return cur;
    next = change(cur);
    return next;
  });
  return next;
}
