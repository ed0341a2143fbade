// What a screen needs to host the card sheet: the card shown and the animated value it drives.
import { useCallback, useRef, useState } from 'react';
import { Animated } from 'react-native';
import { useReducedMotion } from '../../lib/useReducedMotion';
import type { Card } from '../../lib/records';

export function useSheetHost<C extends Card = Card>() {
  const reduced = useReducedMotion();
  const [sheetCard, setSheetCard] = useState<C | null>(null);
  const expandAnim = useRef(new Animated.Value(0)).current;

  const openCard = useCallback(
    (card: C) => {
      setSheetCard(card);
      expandAnim.setValue(0);
      if (reduced) Animated.timing(expandAnim, { toValue: 1, duration: 0, useNativeDriver: false }).start();
      else Animated.spring(expandAnim, { toValue: 1, tension: 65, friction: 11, useNativeDriver: false }).start();
    },
    [expandAnim, reduced],
  );
  const closeSheet = useCallback(() => {
    Animated.timing(expandAnim, { toValue: 0, duration: reduced ? 0 : 160, useNativeDriver: false }).start(({ finished }) => {
      // A card opened while this one fades out stops the fade: that card stays.
      if (finished) setSheetCard(null);
    });
  }, [expandAnim, reduced]);

  return { sheetCard, setSheetCard, expandAnim, openCard, closeSheet };
}
