// The AI configuration of one owner (the user, an organisation or a project) and the server's community AI
// status: their reads, the configuration's save and removal on the record layer, and the connection test.
import { useMemo, useRef } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { usePrefsStore } from '../stores/prefs';
import { projectRecord } from './cardDetail';
import {
  AI_CONFIG_FIELDS,
  DEFAULT_AI_MODEL,
  answerContent,
  chatCompletion,
  hasAiConfig,
  postToProvider,
  readAiConfigLevel,
  resolveAiConfig,
  type AiConfig,
  type ChatRequest,
} from '../lib/ai/config';
import { paths } from '../lib/records';
import type { ApiFn, CommunityAiStatus } from '../lib/types';
import { dataKey, useApi, useSessionKey, type SessionKey } from './session';
import { recordScope, useRecordBusy, useRecordWrites, type RecordWrite } from './write';

/** An editor's part in a write: whether its fields still hold what was sent, and how it closes. */
type EditorHold = Pick<RecordWrite<AiConfig>, 'holds' | 'close' | 'onRefusal'>;

export type AiOwnerKind = 'user' | 'organisation' | 'project';

/** Whose configuration: for the user, their own id. */
export interface AiOwner {
  kind: AiOwnerKind;
  id: string;
}

export function aiConfigPath(owner: AiOwner): string {
  if (owner.kind === 'organisation') return paths.organisationAiConfig(owner.id);
  if (owner.kind === 'project') return paths.projectAiConfig(owner.id);
  return paths.myAiConfig();
}

export const aiConfigKey = (session: SessionKey, owner: AiOwner) => dataKey(session, 'ai-config', owner.kind, owner.id);

/**
 * One owner's configuration, asked again at every display. `api` is the host's call function (a project's
 * keeps its read-only rule); it is read when a request starts, so a new one neither reloads nor overwrites.
 */
export function useAiConfig(owner: AiOwner, api: ApiFn | undefined, enabled: boolean) {
  const sessionApi = useApi();
  const call = useRef(api ?? sessionApi);
  call.current = api ?? sessionApi;
  const session = useSessionKey();
  const client = useQueryClient();
  const key = aiConfigKey(session, owner);
  const query = useQuery({
    queryKey: key,
    queryFn: async () => readAiConfigLevel(await call.current('GET', aiConfigPath(owner), undefined, { silent: true, noRetry: true })),
    enabled,
    staleTime: 0,
    refetchOnMount: 'always',
  });

  const write = useRecordWrites(((...a: Parameters<ApiFn>) => call.current(...a)) as ApiFn);
  const scope = recordScope('ai', owner.kind, owner.id);
  const busy = useRecordBusy(scope);

  const writes = useMemo(() => {
    const path = aiConfigPath(owner);
    const readBack = async () => readAiConfigLevel(await call.current('GET', path, undefined, { silent: true }));
    const apply = (held: AiConfig) => client.setQueryData(key, held);
    return {
      /** Saves the six fields; the editor closes only while its fields still hold what was sent. */
      save: (body: AiConfig, editor: EditorHold) =>
        write<AiConfig>({
          scope,
          fields: AI_CONFIG_FIELDS,
          send: async (c) => readAiConfigLevel(await c('PUT', path, body)),
          readBack,
          shows: (held) => AI_CONFIG_FIELDS.every((k) => held[k] === body[k]),
          apply,
          ...editor,
          lateReads: true,
        }),
      remove: (editor: EditorHold) =>
        write<AiConfig>({
          scope,
          fields: AI_CONFIG_FIELDS,
          send: async (c) => {
            await c('DELETE', path);
            return null;
          },
          readBack,
          shows: (held) => AI_CONFIG_FIELDS.every((k) => !held[k]),
          apply,
          ...editor,
          lateReads: true,
        }),
    };
    // The key's parts, not the array rebuilt at each render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [client, write, scope, owner.kind, owner.id, session]);

  return { query, busy, ...writes };
}

/** One short chat with the provider the fields name: whether it answered with a success. */
export async function testAiProvider(baseUrl: string, apiKey: string, model: string): Promise<'ok' | 'fail'> {
  try {
    const res = await postToProvider({
      baseUrl,
      apiKey,
      body: { model: model || DEFAULT_AI_MODEL, messages: [{ role: 'user', content: 'ping' }], max_tokens: 4 },
    });
    return res.status >= 200 && res.status <= 299 ? 'ok' : 'fail';
  } catch {
    return 'fail';
  }
}

const UNAVAILABLE: CommunityAiStatus = { available: false, remaining: 0, limit: 0 };

/** The server's community AI and today's quota, asked again at every display; unavailable when unreadable. */
export function useCommunityAiStatus(enabled: boolean) {
  const api = useApi();
  const session = useSessionKey();
  return useQuery({
    queryKey: dataKey(session, 'ai-community-status'),
    queryFn: async () => {
      try {
        const s = await api<CommunityAiStatus>('GET', paths.communityStatus(), undefined, { silent: true, noRetry: true });
        return s && typeof s === 'object' ? s : UNAVAILABLE;
      } catch {
        return UNAVAILABLE;
      }
    },
    enabled,
    staleTime: 0,
    refetchOnMount: 'always',
  });
}

/** A card's own project and its owner, from the record held (asked again when there is none). */
async function cardProjectOwner(client: QueryClient, session: SessionKey, api: ApiFn, projectId: string) {
  if (!projectId) return { id: '', ownerType: null, ownerId: null };
  const project = await projectRecord(client, session, api, projectId);
  // Without its owner the organisation level is unknown, and the card could go to another provider.
  if (!project) throw new Error('Project unavailable');
  return { id: projectId, ownerType: project.owner_type ?? null, ownerId: project.owner_id ?? null };
}

export type CardAiOutcome = { kind: 'noConfig' } | { kind: 'answer'; content: string | null };

/** Resolves the configuration that applies to a card of `projectId` and sends one chat request. */
export async function askCardAi(client: QueryClient, session: SessionKey, api: ApiFn, projectId: string, enabled: boolean, request: ChatRequest): Promise<CardAiOutcome> {
  const project = await cardProjectOwner(client, session, api, projectId);
  const community = usePrefsStore.getState().prefs.useCommunityAi === 'true';
  const config = await resolveAiConfig(api, project.id, project.ownerType, project.ownerId, community, enabled);
  if (!hasAiConfig(config)) return { kind: 'noConfig' };
  return { kind: 'answer', content: answerContent(await chatCompletion(api, config, request)) };
}
