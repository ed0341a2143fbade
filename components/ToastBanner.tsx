import { useEffect, useRef } from 'react';
import { Animated, StyleSheet, Text, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { BESIDE_MODALS_PROPS } from '../lib/outOfReach';
import { TOAST_COLORS, TOAST_FADE_MS, TOAST_SHOWN_MS } from '../lib/toast';
import { useReducedMotion } from '../lib/useReducedMotion';
import { useToastStore } from '../stores/toast';

/** Draws the one toast, above every other view, in a live region; mounted once by the root layout. */
export default function ToastBanner() {
  const message = useToastStore((s) => s.message);
  const type = useToastStore((s) => s.type);
  const hide = useToastStore((s) => s.hide);
  const reduced = useReducedMotion();
  const insets = useSafeAreaInsets();
  const visibility = useRef(new Animated.Value(0)).current;
  const reducedRef = useRef(reduced);
  reducedRef.current = reduced;

  useEffect(() => {
    if (message === null) return;
    let cancelled = false;
    visibility.stopAnimation();
    if (reducedRef.current) {
      visibility.setValue(1);
    } else {
      Animated.spring(visibility, { toValue: 1, tension: 80, friction: 10, useNativeDriver: false }).start();
    }
    const timer = setTimeout(() => {
      if (cancelled) return;
      if (reducedRef.current) {
        visibility.setValue(0);
        hide();
        return;
      }
      Animated.timing(visibility, { toValue: 0, duration: TOAST_FADE_MS, useNativeDriver: false }).start(
        ({ finished }) => {
          if (finished && !cancelled) hide();
        },
      );
    }, TOAST_SHOWN_MS);
    return () => {
      // A new message stops the pending hide and any fade-out under way.
      cancelled = true;
      clearTimeout(timer);
      visibility.stopAnimation();
    };
  }, [message, hide, visibility]);

  const colors = TOAST_COLORS[type] ?? TOAST_COLORS.error;
  const assertive = colors === TOAST_COLORS.error;
  const banner =
    message === null ? null : (
      <Animated.View
        testID="toast-banner"
        style={[
          styles.banner,
          {
            backgroundColor: colors.background,
            opacity: visibility,
            transform: [{ translateY: visibility.interpolate({ inputRange: [0, 1], outputRange: [-24, 0] }) }],
          },
        ]}
      >
        <Text style={[styles.text, { color: colors.text }]}>{message}</Text>
      </Animated.View>
    );
  // Both live regions are there before any toast, so that a screen reader is listening when one comes;
  // they stay heard while a modal hides the rest of the page.
  return (
    <View pointerEvents="box-none" style={[styles.layer, { top: insets.top + 8 }]} {...BESIDE_MODALS_PROPS} testID="toast-regions">
      <View role="status" aria-live="polite" aria-atomic testID="toast-status">
        {assertive ? null : banner}
      </View>
      <View role="alert" aria-live="assertive" aria-atomic testID="toast-alert">
        {assertive ? banner : null}
      </View>
    </View>
  );
}

export { ToastBanner };

const styles = StyleSheet.create({
  layer: { position: 'absolute', left: 16, right: 16, zIndex: 9999 },
  banner: {
    borderRadius: 12,
    paddingHorizontal: 16,
    paddingVertical: 10,
    shadowColor: '#000',
    shadowOpacity: 0.2,
    shadowRadius: 8,
    shadowOffset: { width: 0, height: 2 },
    elevation: 8,
  },
  text: { fontSize: 13, fontWeight: '600', textAlign: 'center' },
});
