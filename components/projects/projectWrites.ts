// The text of a failed write on the project, project settings and organisation screens.
import { cleMessageRefus, codeCotisationDe } from '../../lib/refusal';

/** The error line for a failed write: the membership message for a refusal, else the error's text. */
export function writeErrorText(err: unknown, t: (k: string) => string): string {
  const code = codeCotisationDe(err);
  if (code) return t(cleMessageRefus(code));
  return (err as Error)?.message ?? String(err);
}
