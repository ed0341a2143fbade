import type { RefusalCode, RefusalError } from './types';

// The server refuses reserved features and changes to frozen shared projects
// with a 403 whose JSON body names one of these codes in `error`.
export const CODE_COTISATION_REQUISE = 'membership_required' as const;
export const CODE_PROJET_PARTAGE = 'shared_project_requires_membership' as const;

const CODES: readonly string[] = [CODE_COTISATION_REQUISE, CODE_PROJET_PARTAGE];

function estCode(value: unknown): value is RefusalCode {
  return typeof value === 'string' && CODES.includes(value);
}

/** The refusal code of a 403 body (text or parsed value), or null. */
export function decoderRefus(body: unknown): RefusalCode | null {
  let value = body;
  if (typeof body === 'string') {
    try {
      value = JSON.parse(body);
    } catch {
      return null;
    }
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const error = (value as { error?: unknown }).error;
  return estCode(error) ? error : null;
}

/** The translation key of the message for a refusal code. */
export function cleMessageRefus(code: RefusalCode | string | null | undefined): string {
  return code === CODE_PROJET_PARTAGE ? 'cotisation.refusProjetPartage' : 'cotisation.refusRequise';
}

/** A new refusal error: message "403", status 403, the given code. */
export function creerErreur403(code: RefusalCode | null = null): RefusalError {
  const err = new Error('403') as RefusalError;
  err.status = 403;
  err.code = code;
  return err;
}

/** The refusal code carried by a caught error, or null for any other failure. */
export function codeCotisationDe(err: unknown): RefusalCode | null {
  if (err === null || typeof err !== 'object') return null;
  const code = (err as { code?: unknown }).code;
  return estCode(code) ? code : null;
}
