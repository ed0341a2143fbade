// A text field whose text stays in the field: a keystroke runs the field's own handler and renders
// nothing else (what the screen shows of the text, such as a disabled button, is a flag its owner
// sets from `onText`, which renders only when the flag flips). Whoever saves reads the field itself.
import { useCallback, useRef, type RefObject } from 'react';
import type { TextInput } from 'react-native';

export interface FieldText {
  /** For the field's `ref`. */
  ref: RefObject<TextInput | null>;
  /** For the field's `onChangeText`. */
  onChangeText: (text: string) => void;
  /** The field's text now, keys typed a moment ago included (the engine's own value where it has one). */
  read: () => string;
  /**
   * The field's text once the keys typed before now have all arrived: a button pressed right after
   * typing can reach the page ahead of key presses the engine still holds (WebKit queues keys, one
   * at a time, apart from the pointer), so the text is read once input has paused.
   */
  settled: () => Promise<string>;
  /** Puts a text in the field, as if typed (before the field is drawn: the text it will start from, given as its `defaultValue`). */
  write: (text: string) => void;
}

type ValueNode = { value?: unknown; setNativeProps?: (props: object) => void };

/**
 * Keys still queued reach the page one at a time, each once the page has handled the one before: a pause
 * this long after the last key's handling ended means none is left. It is counted from the end of the
 * handling, not from the key's arrival, so that a page slowed down by a busy machine does not take its own
 * slowness for the user's pause.
 */
export const INPUT_PAUSE_MS = 400;
/** However long the keys keep coming, a press is answered after this long. */
const SETTLE_LIMIT_MS = 3000;

const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// When the page last finished handling a key: the task that dispatched it has ended by the time a timer
// set during it runs (a late timer only makes the wait longer).
let keyHandled = -Infinity;
function noteKey(): void {
  keyHandled = now();
  setTimeout(() => {
    keyHandled = now();
  }, 0);
}
const lastKeyAt = (input: number) => Math.max(input, keyHandled);

// The field typed in last, and when. A press that lands just after typing keeps the focus in the
// field, so that the keys still on their way land there and not on the button.
let typing: { node: unknown; at: number } | null = null;
function keepFocusWhileTyping(e: MouseEvent): void {
  if (!typing || now() - lastKeyAt(typing.at) >= INPUT_PAUSE_MS || document.activeElement !== typing.node) return;
  const target = e.target as HTMLElement | null;
  if (!target || target === typing.node || target.closest?.('input, textarea, select, [contenteditable]')) return;
  e.preventDefault();
}
if (typeof document !== 'undefined' && typeof document.addEventListener === 'function') {
  document.addEventListener('mousedown', keepFocusWhileTyping, true);
  document.addEventListener('keydown', noteKey, true);
}

export function useFieldText(onText?: (text: string) => void): FieldText {
  const ref = useRef<TextInput | null>(null);
  const last = useRef('');
  const handler = useRef(onText);
  handler.current = onText;
  const lastInput = useRef(-Infinity);
  const onChangeText = useCallback((text: string) => {
    last.current = text;
    lastInput.current = now();
    typing = { node: ref.current, at: lastInput.current };
    handler.current?.(text);
  }, []);
  const read = useCallback(() => {
    const node = ref.current as unknown as ValueNode | null;
    return node && typeof node.value === 'string' ? node.value : last.current;
  }, []);
  const write = useCallback((text: string) => {
    const node = ref.current as unknown as ValueNode | null;
    if (node && typeof node.value === 'string') node.value = text;
    else node?.setNativeProps?.({ text });
    last.current = text;
    handler.current?.(text);
  }, []);
  const settled = useCallback(
    () =>
      new Promise<string>((resolve) => {
        const start = now();
        const check = () => {
          const quiet = now() - lastKeyAt(lastInput.current);
          if (quiet >= INPUT_PAUSE_MS || now() - start >= SETTLE_LIMIT_MS) resolve(read());
          else setTimeout(check, INPUT_PAUSE_MS - quiet);
        };
        check();
      }),
    [read],
  );
  return { ref, onChangeText, read, settled, write };
}
