// A button of the sheet that shows only an icon or a mark: its accessibility label is also its
// tooltip, and while its write runs it is busy (and disabled).
import { Pressable, type PressableProps } from 'react-native';
import { useTooltip } from './desktop';

export interface SheetButtonProps extends Omit<PressableProps, 'accessibilityLabel'> {
  label: string;
  busy?: boolean;
}

export function SheetButton({ label, busy, disabled, children, ...rest }: SheetButtonProps) {
  const tooltip = useTooltip(label);
  return (
    <Pressable
      ref={tooltip as any}
      accessibilityRole="button"
      accessibilityLabel={label}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      {...rest}
    >
      {children}
    </Pressable>
  );
}
