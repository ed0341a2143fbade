// The last-crash record kept on the device, and the bug-report e-mail.
import AsyncStorage from '@react-native-async-storage/async-storage';
import { ouvrirLien } from './links';
import { SUPPORT_EMAIL } from './settings';
import { appVersion } from './appConfig';

export const CRASH_KEY = 'dernier_crash';
export const MAIL_DETAIL_MAX = 1500;
export const SANS_STACK = '(pas de stack trace)';

export interface DernierCrash {
  nom: string;
  message: string;
  stack: string | null;
  componentStack: string;
  date: string;
}

interface ErrorLike {
  name?: string;
  message?: string;
  stack?: string | null;
}

export function recordDe(error: ErrorLike, componentStack: string, date = new Date()): DernierCrash {
  return {
    nom: String(error?.name ?? 'Error'),
    message: String(error?.message ?? ''),
    stack: error?.stack ? String(error.stack) : null,
    componentStack: componentStack ?? '',
    date: date.toISOString(),
  };
}

export async function sauvegarderCrash(error: ErrorLike, componentStack: string): Promise<void> {
  try {
    await AsyncStorage.setItem(CRASH_KEY, JSON.stringify(recordDe(error, componentStack)));
  } catch {
    // Losing the record must not add a second failure.
  }
}

export async function lireDernierCrash(): Promise<DernierCrash | null> {
  try {
    const text = await AsyncStorage.getItem(CRASH_KEY);
    if (!text) return null;
    const parsed = JSON.parse(text);
    return parsed && typeof parsed === 'object' ? (parsed as DernierCrash) : null;
  } catch {
    return null;
  }
}

export async function effacerDernierCrash(): Promise<void> {
  try {
    await AsyncStorage.removeItem(CRASH_KEY);
  } catch {
    // The dialog is closed for this page anyway.
  }
}

/** No crash-reporting service is configured. */
export function init(): void {}

export function captureException(error: unknown, extra: Record<string, unknown>): void {
  console.error('[ErrorBoundary]', error, extra);
}

/** The crash screen's detail box. */
export function detailEcran(error: ErrorLike): string {
  return `${error?.name ?? ''}: ${error?.message ?? ''}\n\n${error?.stack || SANS_STACK}`;
}

/** What the crash screen copies and mails. */
export function texteDetail(error: ErrorLike, componentStack: string | null): string {
  return `${error?.name || 'Error'}: ${error?.message || ''}\n\n${error?.stack || ''}\n\n${componentStack || ''}`;
}

/** The last-crash dialog's detail, shown, copied and mailed alike. */
export function detailDialogue(c: DernierCrash): string {
  return `${c.nom}: ${c.message}\n\n${c.stack || SANS_STACK}\n\n${c.componentStack}`;
}

/** Cuts to at most `max` UTF-16 units without splitting a pair, and replaces lone surrogates. */
export function couperTexte(text: string, max: number): string {
  let cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  if (cut.length === max && text.length > max && last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  // A lone surrogate would make encodeURIComponent throw.
  return cut.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

export function lienSignalement(details?: string, version = appVersion(), email = SUPPORT_EMAIL): string {
  const subject = encodeURIComponent(`Bug Orvel v${version}`);
  const text = `Décris ici le problème rencontré (web) :\n\n${details ? couperTexte(details, MAIL_DETAIL_MAX) : ''}`;
  return `mailto:${email}?subject=${subject}&body=${encodeURIComponent(text)}`;
}

export async function signalerBug(details?: string): Promise<void> {
  await ouvrirLien(
    lienSignalement(details),
    { titre: 'Aucune messagerie disponible', explication: 'Écris-nous directement à cette adresse :' },
    SUPPORT_EMAIL,
  );
}
