// Enter as on a desktop, for the fields of a form: in a one-line field Enter moves on to the next
// one-line field and in the last one submits; in a field of several lines Enter adds a line and
// Control+Enter (Command+Enter on a Mac) submits.
import type { RefObject } from 'react';
import type { TextInputProps } from 'react-native';

type Focusable = { focus?: () => void } | null;

/** For the form's last one-line field: Enter submits, and the field keeps the focus. */
export function enterSubmits(submit: () => void): Pick<TextInputProps, 'onSubmitEditing' | 'blurOnSubmit' | 'returnKeyType'> {
  return { onSubmitEditing: () => submit(), blurOnSubmit: false, returnKeyType: 'done' };
}

/** For a one-line field before others: Enter moves the focus to `next`. */
export function enterMovesTo(next: RefObject<Focusable>): Pick<TextInputProps, 'onSubmitEditing' | 'blurOnSubmit' | 'returnKeyType'> {
  return { onSubmitEditing: () => next.current?.focus?.(), blurOnSubmit: false, returnKeyType: 'next' };
}

/** For a field of several lines: Enter adds a line (its own default) and Control+Enter submits. */
export function controlEnterSubmits(submit: () => void): Pick<TextInputProps, 'onKeyPress'> {
  return {
    onKeyPress: (e) => {
      const k = e as unknown as { key?: string; ctrlKey?: boolean; metaKey?: boolean; nativeEvent?: { isComposing?: boolean }; preventDefault?: () => void };
      if (k.key !== 'Enter' || !(k.ctrlKey || k.metaKey) || k.nativeEvent?.isComposing) return;
      k.preventDefault?.();
      submit();
    },
  };
}
