// The text of a failed write's notice: an answered failure shows the server's text; a failure of the
// engine itself (no answer, a page that is not JSON, an abort) shows the network text, never its message.
import { TEXTE_ERREUR_RESEAU } from '../api';

const ENGINE_ERRORS = new Set(['TypeError', 'AbortError', 'SyntaxError', 'TimeoutError', 'NetworkError', 'NotSupportedError']);

export function shownErrorText(e: unknown): string {
  if (e instanceof Error || (typeof e === 'object' && e !== null && 'name' in e)) {
    const { name, message } = e as Error;
    if (ENGINE_ERRORS.has(name)) return TEXTE_ERREUR_RESEAU;
    return `${name}: ${message}`;
  }
  return String(e);
}

/** The message alone (the archives' notice), with the same rule for engine failures. */
export function shownErrorMessage(e: unknown): string {
  if (e instanceof Error || (typeof e === 'object' && e !== null && 'name' in e)) {
    const { name, message } = e as Error;
    return ENGINE_ERRORS.has(name) ? TEXTE_ERREUR_RESEAU : message;
  }
  return String(e);
}
