// The card sheet the board hosts: the card shown, its opening and closing animation, and the card
// another screen asked the board to open once its columns hold it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Animated } from 'react-native';
import { findCard, type BoardColumn } from '../../lib/board/columns';
import type { Card } from '../../lib/records';
import { useProjectStore } from '../../stores/project';

export function useBoardSheet(columns: readonly BoardColumn[], pendingCardId: string | null, reduced: boolean) {
  const [card, setCard] = useState<Card | null>(null);
  const expandAnim = useRef(new Animated.Value(0)).current;
  const pendingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const open = useCallback(
    (next: Card) => {
      setCard(next);
      expandAnim.setValue(0);
      if (reduced) Animated.timing(expandAnim, { toValue: 1, duration: 0, useNativeDriver: false }).start();
      else Animated.spring(expandAnim, { toValue: 1, tension: 65, friction: 11, useNativeDriver: false }).start();
    },
    [expandAnim, reduced],
  );
  const close = useCallback(() => {
    Animated.timing(expandAnim, { toValue: 0, duration: reduced ? 0 : 160, useNativeDriver: false }).start(({ finished }) => {
      // The board is given back as the fade starts: a card opened during it stops the fade, and stays.
      if (finished) setCard(null);
    });
  }, [expandAnim, reduced]);

  // The pending card, looked up only among the columns loaded for the current project.
  useEffect(() => {
    if (!pendingCardId || columns.length === 0) return;
    const found = findCard(columns, pendingCardId);
    if (!found) return;
    useProjectStore.getState().setPendingCard(null);
    // Not tied to this effect: clearing the pending id re-runs it, and the opening must survive that.
    pendingTimer.current = setTimeout(() => open(found), 300);
  }, [pendingCardId, columns, open]);
  useEffect(
    () => () => {
      if (pendingTimer.current) clearTimeout(pendingTimer.current);
    },
    [],
  );

  return { card, expandAnim, open, close };
}
