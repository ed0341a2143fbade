// Blocking notices and questions through the web view's own alert and confirm.
// Button labels and the destructive flag are accepted for the callers' sake;
// the web view draws its own buttons.
import { hideTooltip, tooltipGone } from './tooltip';

export interface ConfirmOptions {
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
}

export interface ChoiceOption {
  label: string;
  destructive?: boolean;
}

export const TEXTE_AUTRES_OPTIONS = '(Annuler pour voir les autres options)';
export const TEXTE_ANNULER = 'Annuler';

function texte(title: string, message?: string | null): string {
  return message ? `${title}\n\n${message}` : title;
}

function ask(text: string): boolean {
  if (typeof window === 'undefined' || typeof window.confirm !== 'function') return false;
  // A dialog takes the pointer's place: no tooltip is left behind it.
  hideTooltip();
  return window.confirm(text) === true;
}

/** One blocking notice: the title, or the title, a blank line and the message. */
export function notify(title: string, message?: string | null): void {
  if (typeof window === 'undefined' || typeof window.alert !== 'function') return;
  hideTooltip();
  window.alert(texte(title, message));
}

/** One blocking question; true when accepted, false when declined or dismissed. */
export async function confirmAsync(
  title: string,
  message?: string | null,
  _options: ConfirmOptions = {},
): Promise<boolean> {
  hideTooltip();
  await tooltipGone();
  return ask(texte(title, message));
}

/** Offers each option in turn; the index of the first accepted, or null. */
export async function chooseAsync(
  title: string,
  message: string | null | undefined,
  options: ChoiceOption[],
): Promise<number | null> {
  const head = texte(title, message);
  hideTooltip();
  await tooltipGone();
  for (let i = 0; i < options.length; i++) {
    let question = `${head}\n\n${options[i].label} ?`;
    if (i < options.length - 1) question += `\n\n${TEXTE_AUTRES_OPTIONS}`;
    if (ask(question)) return i;
  }
  return null;
}
