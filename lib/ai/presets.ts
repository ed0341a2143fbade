// The provider presets of the AI configuration section, in the order offered.
import { AI_GROQ_HOST, AI_KEY_PREFIX, AI_MISTRAL_HOST, AI_OLLAMA_HOST, AI_OPENAI_HOST, AI_OPENROUTER_HOST } from '../settings';

export interface AiPreset {
  label: string;
  url: string;
  model: string;
}

export const AI_PRESETS: readonly AiPreset[] = [
  { label: 'OpenAI', url: `https://${AI_OPENAI_HOST}/v1`, model: 'gpt-4o' },
  { label: 'Mistral', url: `https://${AI_MISTRAL_HOST}/v1`, model: 'mistral-large-latest' },
  { label: 'Groq', url: `https://${AI_GROQ_HOST}/openai/v1`, model: 'llama-3.3-70b-versatile' },
  { label: 'OpenRouter', url: `https://${AI_OPENROUTER_HOST}/api/v1`, model: 'openai/gpt-4o' },
  { label: 'Ollama', url: `http://${AI_OLLAMA_HOST}:11434/v1`, model: 'llama3.2' },
];

/** Placeholder of the key field: the start of an OpenAI key. */
export const AI_KEY_PLACEHOLDER = `${AI_KEY_PREFIX}...`;

/** Whether choosing the preset would overwrite an address or a model the user typed. */
export function presetNeedsConfirm(preset: AiPreset, baseUrl: string, model: string): boolean {
  const u = baseUrl.trim();
  const m = model.trim();
  return (u !== '' && u !== preset.url) || (m !== '' && m !== preset.model);
}
