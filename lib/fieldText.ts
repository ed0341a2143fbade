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
  /** Puts a text in the field, as if typed (before the field is drawn: the text it will start from, given as its `defaultValue`). */
  write: (text: string) => void;
}

type ValueNode = { value?: unknown; setNativeProps?: (props: object) => void };

export function useFieldText(onText?: (text: string) => void): FieldText {
  const ref = useRef<TextInput | null>(null);
  const last = useRef('');
  const handler = useRef(onText);
  handler.current = onText;
  const onChangeText = useCallback((text: string) => {
    last.current = text;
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
  return { ref, onChangeText, read, write };
}
