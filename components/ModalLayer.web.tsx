// The layer of a sheet or dialog over the page: a body child of its own that covers the window and fades or
// slides in. It carries no role and takes no focus or key: the dialog inside is the one modal element, and the
// modal rule (useDialog) owns focus, the page's inertness and Escape. The framework's modal gave its role and
// Escape only to the top of its own stack once its opening animation had ended: one under another, or still
// fading in, had neither.
import { useLayoutEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { StyleSheet, View } from 'react-native';
import type { ModalLayerProps } from './ModalLayer';

export function ModalLayer({ visible = true, animationType = 'fade', children }: ModalLayerProps) {
  const [host] = useState(() => (typeof document === 'undefined' ? null : document.createElement('div')));
  // In the page before its content mounts, so that a field's autofocus takes.
  if (host && visible && !host.isConnected) document.body.appendChild(host);
  useLayoutEffect(() => {
    if (!host || !visible) return;
    if (!host.isConnected) document.body.appendChild(host);
    return () => host.remove();
  }, [host, visible]);
  if (!host || !visible) return null;
  return createPortal(<View style={[styles.layer, animationType === 'slide' ? styles.slideIn : styles.fadeIn]}>{children}</View>, host);
}

const styles = StyleSheet.create({
  layer: {
    position: 'fixed' as 'absolute',
    top: 0,
    right: 0,
    bottom: 0,
    left: 0,
    zIndex: 9999,
    animationDuration: '250ms',
    animationTimingFunction: 'cubic-bezier(0.215, 0.61, 0.355, 1)',
  } as object,
  fadeIn: { animationKeyframes: { '0%': { opacity: 0 }, '100%': { opacity: 1 } } } as object,
  slideIn: { animationKeyframes: { '0%': { transform: 'translateY(100%)' }, '100%': { transform: 'translateY(0%)' } } } as object,
});
