// Pull-to-refresh that a mouse and a trackpad can reach. The web view draws no pull gesture, so
// at the top of a list a downward drag with the mouse, or an upward wheel over-scroll, pulls the
// spinner down; past the threshold it refreshes. Wrap any vertical list or scroll view.
import { ReactNode, useCallback, useRef, useState } from 'react';
import { ActivityIndicator, Platform, StyleSheet, View } from 'react-native';

/** Distance (px) a pull must reach to refresh. */
export const PULL_THRESHOLD = 70;
/** Wheel over-scroll resets when the wheel rests this long (ms). */
const WHEEL_RESET_MS = 400;

export interface PullState {
  pull: number;
  armed: boolean;
}

/** Whether anything scrollable between the event target and the wrapper is scrolled down. */
export function scrolledBelowTop(target: EventTarget | null, root: Element | null): boolean {
  let el = target as Element | null;
  while (el && el !== root) {
    if ((el as HTMLElement).scrollTop > 0) return true;
    el = el.parentElement;
  }
  return !!root && (root as HTMLElement).scrollTop > 0;
}

/** Accumulates an upward wheel over-scroll; returns the new pull distance. */
export function wheelPull(current: number, deltaY: number): number {
  return deltaY < 0 ? Math.min(PULL_THRESHOLD * 1.5, current - deltaY) : 0;
}

/** The pull distance of a mouse drag: only a drag that is mostly downward pulls. */
export function dragPull(dx: number, dy: number): number {
  return dy > 0 && dy > Math.abs(dx) ? Math.min(PULL_THRESHOLD * 1.5, dy) : 0;
}

export interface PullToRefreshProps {
  refreshing: boolean;
  onRefresh: () => void | Promise<void>;
  children: ReactNode;
  color?: string;
  testID?: string;
}

export function PullToRefresh({ refreshing, onRefresh, children, color = '#A00000', testID }: PullToRefreshProps) {
  const root = useRef<HTMLDivElement | null>(null);
  const [pull, setPull] = useState(0);
  const pullRef = useRef(0);
  const drag = useRef<{ x: number; y: number; id: number } | null>(null);
  const wheelTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const busy = useRef(false);

  const setPullBoth = (v: number) => {
    pullRef.current = v;
    setPull(v);
  };

  const fire = useCallback(async () => {
    // A pull that arrives while a refresh runs starts nothing and must not leave its spinner.
    setPullBoth(0);
    if (busy.current) return;
    busy.current = true;
    try {
      await onRefresh();
    } finally {
      busy.current = false;
    }
  }, [onRefresh]);

  const indicator = (refreshing || pull > 0) && (
    <View
      pointerEvents="none"
      style={[styles.indicator, { transform: [{ translateY: refreshing ? 12 : Math.min(pull, PULL_THRESHOLD) / 2 }] }]}
      testID={testID ? testID + '-spinner' : 'pull-spinner'}
    >
      <View style={styles.bubble}>
        <ActivityIndicator color={color} animating={refreshing || pull >= PULL_THRESHOLD} accessibilityLabel="refreshing" />
      </View>
    </View>
  );

  if (Platform.OS !== 'web') {
    return (
      <View style={styles.fill}>
        {children}
        {indicator}
      </View>
    );
  }

  return (
    <div
      ref={root}
      data-testid={testID}
      style={{ position: 'relative', display: 'flex', flexDirection: 'column', flex: 1, minHeight: 0 }}
      onWheel={(e) => {
        if (refreshing || busy.current || scrolledBelowTop(e.target, root.current)) {
          if (pullRef.current !== 0) setPullBoth(0);
          return;
        }
        const next = wheelPull(pullRef.current, e.deltaY);
        setPullBoth(next);
        if (wheelTimer.current) clearTimeout(wheelTimer.current);
        if (next >= PULL_THRESHOLD) void fire();
        else wheelTimer.current = setTimeout(() => setPullBoth(0), WHEEL_RESET_MS);
      }}
      onPointerDown={(e) => {
        if (e.pointerType !== 'mouse' || e.button !== 0 || refreshing) return;
        const tag = (e.target as HTMLElement).tagName;
        if (tag === 'INPUT' || tag === 'TEXTAREA') return;
        if (scrolledBelowTop(e.target, root.current)) return;
        drag.current = { x: e.clientX, y: e.clientY, id: e.pointerId };
      }}
      onPointerMove={(e) => {
        if (!drag.current || drag.current.id !== e.pointerId) return;
        setPullBoth(dragPull(e.clientX - drag.current.x, e.clientY - drag.current.y));
      }}
      onPointerUp={(e) => {
        if (!drag.current) return;
        const pulled = dragPull(e.clientX - drag.current.x, e.clientY - drag.current.y);
        drag.current = null;
        if (pulled >= PULL_THRESHOLD) void fire();
        else setPullBoth(0);
      }}
      onPointerCancel={() => {
        drag.current = null;
        setPullBoth(0);
      }}
      onPointerLeave={() => {
        if (!drag.current) return;
        drag.current = null;
        setPullBoth(0);
      }}
    >
      {children}
      {indicator}
    </div>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  indicator: { position: 'absolute', top: 0, left: 0, right: 0, alignItems: 'center', zIndex: 10 },
  bubble: {
    width: 36,
    height: 36,
    borderRadius: 18,
    backgroundColor: '#fff',
    alignItems: 'center',
    justifyContent: 'center',
    shadowColor: '#000',
    shadowOpacity: 0.15,
    shadowRadius: 4,
    shadowOffset: { width: 0, height: 1 },
  },
});

export default PullToRefresh;
