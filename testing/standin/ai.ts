// The stand-in AI: scripted answers first, then a deterministic default, shared by the
// OpenAI-compatible provider endpoint and the server's community AI.
import { HttpError } from './model';

/** The key the stand-in provider accepts unless a test sets others. */
export const DEFAULT_AI_KEY = 'sk-standin-test';

export interface ScriptedAnswer {
  /** Text put in the first choice's message. */
  content?: string;
  /** A value sent as the message content, JSON-encoded. */
  json?: unknown;
  /** Fail with this status instead of answering. */
  status?: number;
  /** Error text of a failure. */
  error?: string;
  /** Wait this long before the answer's head. */
  delayMs?: number;
}

export interface AiRequestRecord {
  via: 'provider' | 'community';
  key: string | null;
  accepted: boolean;
  body: unknown;
  at: number;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export class AiEngine {
  keys = new Set<string>([DEFAULT_AI_KEY]);
  script: ScriptedAnswer[] = [];
  requests: AiRequestRecord[] = [];
  /** Standing behaviour for every answer that no script entry covers. */
  delayMs = 0;
  failStatus: number | null = null;

  constructor(private now: () => number) {}

  reset() {
    this.keys = new Set([DEFAULT_AI_KEY]);
    this.script = [];
    this.requests = [];
    this.delayMs = 0;
    this.failStatus = null;
  }

  record(via: AiRequestRecord['via'], key: string | null, accepted: boolean, body: unknown) {
    this.requests.push({ via, key, accepted, body, at: this.now() });
  }

  async complete(body: Record<string, unknown>, meta: { via: AiRequestRecord['via']; key: string | null }) {
    if (meta.via === 'community') this.record('community', null, true, body);
    const next = this.script.shift();
    const delay = next?.delayMs ?? this.delayMs;
    if (delay > 0) await sleep(delay);
    const status = next?.status ?? (next ? undefined : (this.failStatus ?? undefined));
    if (status !== undefined && (status < 200 || status > 299))
      throw new HttpError(status, next?.error ?? `Erreur du fournisseur d'IA (${status})`);
    const content =
      next?.content ?? (next && 'json' in next ? JSON.stringify(next.json) : defaultContent(body));
    const model = typeof body.model === 'string' ? body.model : 'standin-community';
    return {
      id: `chatcmpl-${this.requests.length}`,
      object: 'chat.completion',
      created: Math.floor(this.now() / 1000),
      model,
      choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
      usage: { prompt_tokens: 0, completion_tokens: 0, total_tokens: 0 },
    };
  }
}

function messageText(body: Record<string, unknown>, role: string): string {
  const msgs = Array.isArray(body.messages) ? body.messages : [];
  return msgs
    .filter((x): x is { role: string; content: unknown } => !!x && typeof x === 'object' && (x as { role?: unknown }).role === role)
    .map((x) => (typeof x.content === 'string' ? x.content : ''))
    .join('\n');
}

/** Label names offered in a prompt ("Available labels: a, b" or "Available labels (…): a, b"). */
function offeredLabels(text: string): string[] {
  const m = /Available labels[^:\n]*:\s*([^\n]*)/.exec(text);
  if (!m || m[1].trim() === 'None') return [];
  return m[1].split(',').map((x) => x.trim()).filter(Boolean);
}

/** Labels whose name occurs in the text; the first offered one when none does. */
function pickLabels(offered: string[], text: string): string[] {
  const lower = text.toLowerCase();
  const hits = offered.filter((l) => lower.includes(l.toLowerCase()));
  return hits.length ? hits : offered.slice(0, 1);
}

/** Without a script: valid JSON whenever a JSON object is asked for, shaped after the prompt. */
export function defaultContent(body: Record<string, unknown>): string {
  const system = messageText(body, 'system');
  const user = messageText(body, 'user').trim();
  const wantsJson = (body.response_format as { type?: unknown } | undefined)?.type === 'json_object';
  const firstLine = (user.replace(/^Title:\s*/, '').split('\n')[0] || 'Tâche').slice(0, 80);
  if (!wantsJson) {
    if (user === 'ping') return 'pong';
    const marker = 'Current description to improve:';
    const text = user.includes(marker) ? user.slice(user.indexOf(marker) + marker.length).trim() : user;
    return text ? `${text}\n\n_Relu par l'IA de démonstration._` : "Réponse de l'IA de démonstration.";
  }
  if (system.includes('checklist_items'))
    return JSON.stringify({
      title: `✅ ${firstLine}`,
      description: '',
      checklist_title: 'Étapes',
      checklist_items: ['Préparer', 'Réaliser', 'Vérifier'],
      labels: pickLabels(offeredLabels(system), user),
    });
  if (system.includes('"items"') || /checklist/i.test(system))
    return JSON.stringify({ title: 'Étapes', items: ['Préparer', 'Réaliser', 'Vérifier'] });
  if (system.includes('labels')) return JSON.stringify({ labels: pickLabels(offeredLabels(user), user.split('Available labels')[0]) });
  return JSON.stringify({ answer: firstLine });
}
