// Which AI provider applies (project, then organisation, then the user, else the server's
// community AI), and one chat completion with it. Nothing is cached: every action asks again.
import { fetchWithin } from '../api';
import { paths } from '../records';
import type { ApiFn } from '../types';

export interface AiConfig {
  ai_base_url: string | null;
  ai_api_key: string | null;
  ai_model: string | null;
  stt_base_url: string | null;
  stt_api_key: string | null;
  stt_model: string | null;
}

export interface ResolvedAiConfig extends AiConfig {
  /** Present and true only when the server's community AI is to be used. */
  community?: true;
}

export interface ChatMessage {
  role: 'system' | 'user';
  content: string;
}

export interface ChatRequest {
  messages: ChatMessage[];
  response_format?: { type: 'json_object' };
  max_tokens?: number;
}

export interface ChatResponse {
  choices?: { message?: { content?: unknown } }[];
  [key: string]: unknown;
}

export const AI_CONFIG_FIELDS = ['ai_base_url', 'ai_api_key', 'ai_model', 'stt_base_url', 'stt_api_key', 'stt_model'] as const;

export const DEFAULT_AI_MODEL = 'gpt-4o-mini';
/** A provider whose whole answer has not arrived by then counts as failed. */
export const PROVIDER_TIMEOUT_MS = 120_000;
/** The community AI answers slowly: one attempt, with this long for its whole answer. */
export const COMMUNITY_TIMEOUT_MS = 60_000;

/** Thrown when a configuration level could not be read: the action stops, nothing is sent. */
export class AiConfigUnreadable extends Error {
  constructor(readonly level: string, readonly cause?: unknown) {
    super('AI configuration unreadable: ' + level);
    this.name = 'AiConfigUnreadable';
  }
}

export function configIaVide(): ResolvedAiConfig {
  return { ai_base_url: null, ai_api_key: null, ai_model: null, stt_base_url: null, stt_api_key: null, stt_model: null };
}

const filled = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** One level as the server answered it; null, {}, an object of nulls or anything else read as an empty level. */
export function readAiConfigLevel(answer: unknown): AiConfig {
  const out = configIaVide() as AiConfig;
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return out;
  const o = answer as Record<string, unknown>;
  for (const k of AI_CONFIG_FIELDS) out[k] = typeof o[k] === 'string' ? (o[k] as string) : null;
  return out;
}

export function hasAiConfig(c: ResolvedAiConfig | null | undefined): boolean {
  if (!c) return false;
  return c.community === true || (filled(c.ai_base_url) && filled(c.ai_api_key));
}

/** The levels that apply, each read after the previous one has answered. */
async function collectAiConfigs(api: ApiFn, projectId: string | null | undefined, ownerType: string | null | undefined, ownerId: string | null | undefined): Promise<AiConfig[]> {
  const levels: [string, string][] = [];
  if (projectId) levels.push(['project', paths.projectAiConfig(projectId)]);
  if (ownerType === 'organisation' && ownerId) levels.push(['organisation', paths.organisationAiConfig(ownerId)]);
  levels.push(['user', paths.myAiConfig()]);
  const entries: AiConfig[] = [];
  for (const [level, path] of levels) {
    let answer: unknown;
    try {
      answer = await api('GET', path, undefined, { silent: true });
    } catch (e) {
      // Skipping it would send this card to a provider further down (another owner's, or the community's).
      throw new AiConfigUnreadable(level, e);
    }
    entries.push(readAiConfigLevel(answer));
  }
  return entries;
}

/**
 * The configuration that applies to a project: the first level naming an LLM address gives the
 * three LLM fields together (even without a key), the speech-to-text fields are chosen apart, and
 * the community AI only when no level names an address and the user switched it on.
 * Rejects with AiConfigUnreadable when a level cannot be read.
 */
export async function resolveAiConfig(
  api: ApiFn,
  projectId: string | null | undefined,
  ownerType: string | null | undefined,
  ownerId: string | null | undefined,
  communityAllowed: boolean,
  enabled = true,
): Promise<ResolvedAiConfig> {
  if (!enabled) return configIaVide();
  const entries = await collectAiConfigs(api, projectId, ownerType, ownerId);
  const llm = entries.find((e) => filled(e.ai_base_url));
  const stt = entries.find((e) => filled(e.stt_base_url));
  const sttFields = { stt_base_url: stt?.stt_base_url ?? null, stt_api_key: stt?.stt_api_key ?? null, stt_model: stt?.stt_model ?? null };
  if (!llm && communityAllowed) return { ai_base_url: null, ai_api_key: null, ai_model: null, ...sttFields, community: true };
  return { ai_base_url: llm?.ai_base_url ?? null, ai_api_key: llm?.ai_api_key ?? null, ai_model: llm?.ai_model ?? null, ...sttFields };
}

export interface ProviderPost {
  baseUrl: string;
  apiKey: string;
  body: unknown;
  timeoutMs?: number;
}

function providerRequest(baseUrl: string, apiKey: string, body: unknown): [string, RequestInit] {
  return [
    baseUrl + '/chat/completions',
    {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + apiKey },
      body: JSON.stringify(body),
    },
  ];
}

/** POST to an OpenAI-compatible provider's chat endpoint through the page's own fetch, aborted after the time-out. */
export async function postToProvider({ baseUrl, apiKey, body, timeoutMs = PROVIDER_TIMEOUT_MS }: ProviderPost): Promise<Response> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  const [url, init] = providerRequest(baseUrl, apiKey, body);
  try {
    return await fetch(url, { ...init, signal: controller.signal });
  } finally {
    clearTimeout(timer);
  }
}

/** One chat completion; throws on any failure (the provider's error text, the network, the time-out). */
export async function chatCompletion(api: ApiFn, config: ResolvedAiConfig, request: ChatRequest): Promise<ChatResponse> {
  if (config.community === true) {
    // One attempt: a retry would spend the day's quota again on the same question.
    const answer = await api<ChatResponse>('POST', paths.communityChat(), request, {
      silent: true,
      noRetry: true,
      timeoutMs: COMMUNITY_TIMEOUT_MS,
    });
    if (answer === null) throw new Error('Session expired');
    return answer;
  }
  const model = filled(config.ai_model) ? config.ai_model : DEFAULT_AI_MODEL;
  // The bound covers the whole answer: a provider whose body never ends fails like one that never answers.
  const answer = await fetchWithin(...providerRequest(config.ai_base_url ?? '', config.ai_api_key ?? '', { model, ...request }), PROVIDER_TIMEOUT_MS);
  if (!answer.ok) throw new Error(answer.text);
  return JSON.parse(answer.text) as ChatResponse;
}

/** The answer's text: the first choice's message content, or null when any step is missing. */
export function answerContent(response: unknown): string | null {
  const choices = (response as ChatResponse | null)?.choices;
  const content = Array.isArray(choices) ? choices[0]?.message?.content : undefined;
  return typeof content === 'string' ? content : null;
}
