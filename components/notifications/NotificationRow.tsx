// One notification: its tile, texts and meta lines or invitation buttons, over the archive layer
// that a rightward swipe (mouse drag, or a trackpad's horizontal wheel) uncovers.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { Animated, Platform, Pressable, StyleSheet, Text, View } from 'react-native';
import { contextPress } from '../../lib/contextPress';
import type { Palette } from '../../lib/theme';
import {
  GLYPH_SCALE,
  UNDERLAY_OPACITY,
  WHEEL_IDLE,
  WHEEL_REST_MS,
  claimsSwipe,
  formatRelativeTime,
  headingOf,
  recentSpeed,
  releaseArchives,
  shownOffset,
  typeLabel,
  wheelRelease,
  wheelStep,
  type WheelSwipe,
} from '../../lib/notifications';
import { notificationIcon, type Notification, type Translate } from '../../lib/records';

export interface NotificationRowProps {
  item: Notification;
  showArchived: boolean;
  onDismiss: (id: string) => void;
  onMarkRead: (n: Notification) => void;
  onCreateCard: (n: Notification) => void;
  onRespondInvitation: (n: Notification, yes: boolean) => void;
  onOpenLink: (n: Notification) => void;
  t: Translate;
  colors: Palette;
  reducedMotion: boolean;
}

interface Drag {
  id: number;
  x: number;
  y: number;
  claimed: boolean;
  refused: boolean;
  samples: { x: number; t: number }[];
}

function NotificationRowImpl({
  item,
  showArchived,
  onDismiss,
  onMarkRead,
  onCreateCard,
  onRespondInvitation,
  onOpenLink,
  t,
  colors: c,
  reducedMotion,
}: NotificationRowProps) {
  const offset = useRef(new Animated.Value(0)).current;
  const drag = useRef<Drag | null>(null);
  const wheel = useRef<WheelSwipe>(WHEEL_IDLE);
  const wheelTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A press that ends a swipe is not a tap.
  const swiped = useRef(false);
  const node = useRef<View>(null);
  const swipeable = !showArchived;
  // The archive layer exists only while the row moves: a layer per row would cost every frame.
  const [moving, setMoving] = useState(false);
  const invitation = item.type === 'org_invitation' && !showArchived;
  const unread = !item.is_read;

  const props = useRef({ onDismiss, reducedMotion, id: item.id });
  props.current = { onDismiss, reducedMotion, id: item.id };

  const settle = (archive: boolean) => {
    const { onDismiss: dismiss, reducedMotion: reduced, id } = props.current;
    if (archive) dismiss(id);
    if (reduced) {
      offset.setValue(0);
      setMoving(false);
    } else Animated.spring(offset, { toValue: 0, tension: 120, friction: 8, useNativeDriver: false }).start(() => setMoving(false));
  };

  const movingRef = useRef(false);
  movingRef.current = moving;
  const startMoving = () => {
    movingRef.current = true;
    setMoving(true);
  };

  const giveBack = () => {
    if (props.current.reducedMotion) {
      offset.setValue(0);
      setMoving(false);
    } else Animated.spring(offset, { toValue: 0, bounciness: 8, speed: 12, useNativeDriver: false }).start(() => setMoving(false));
  };

  // The trackpad: wheel events straight on the row's element, so that a claimed swipe can keep the
  // page from scrolling sideways and the list from taking it as a pull.
  useEffect(() => {
    if (Platform.OS !== 'web' || !swipeable) return;
    const el = node.current as unknown as HTMLElement | null;
    if (!el || typeof el.addEventListener !== 'function') return;
    const onWheel = (e: WheelEvent) => {
      const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
      if (!wheel.current.claimed && !wheel.current.refused && e.deltaX === 0) return;
      const next = wheelStep(wheel.current, e.deltaX * unit, e.deltaY * unit, e.timeStamp);
      wheel.current = next;
      if (next.claimed) {
        if (!movingRef.current) startMoving();
        e.preventDefault();
        e.stopPropagation();
        offset.setValue(shownOffset(next.dx));
      }
      if (wheelTimer.current) clearTimeout(wheelTimer.current);
      wheelTimer.current = setTimeout(() => {
        const done = wheel.current;
        wheel.current = WHEEL_IDLE;
        if (done.claimed) settle(wheelRelease(done).archive);
      }, WHEEL_REST_MS);
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      el.removeEventListener('wheel', onWheel);
      if (wheelTimer.current) clearTimeout(wheelTimer.current);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [swipeable]);

  const pointer = swipeable
    ? {
        onPointerDown: (e: any) => {
          if (e.pointerType === 'mouse' && e.button !== 0) return;
          drag.current = { id: e.pointerId, x: e.clientX, y: e.clientY, claimed: false, refused: false, samples: [{ x: 0, t: e.timeStamp }] };
          swiped.current = false;
        },
        onPointerMove: (e: any) => {
          const d = drag.current;
          if (!d || d.id !== e.pointerId || d.refused) return;
          const dx = e.clientX - d.x;
          const dy = e.clientY - d.y;
          d.samples.push({ x: dx, t: e.timeStamp });
          if (d.samples.length > 16) d.samples.shift();
          if (!d.claimed) {
            if (claimsSwipe(dx, dy)) {
              d.claimed = true;
              startMoving();
              swiped.current = true;
              try {
                e.currentTarget.setPointerCapture?.(e.pointerId);
              } catch {
                // Capture is a nicety: the drag still follows moves over the row.
              }
            } else {
              // Settled as something else (a scroll, a pull, a leftward drag): the row stays put.
              if ((Math.abs(dy) > 8 && 2 * Math.abs(dy) >= Math.abs(dx)) || dx < -8) {
                d.refused = true;
                // A drag is not a press either: releasing it on the row opens nothing.
                swiped.current = true;
              }
              return;
            }
          }
          e.stopPropagation();
          offset.setValue(shownOffset(dx));
        },
        onPointerUp: (e: any) => {
          const d = drag.current;
          drag.current = null;
          if (!d || !d.claimed || d.id !== e.pointerId) return;
          e.stopPropagation();
          const dx = e.clientX - d.x;
          d.samples.push({ x: dx, t: e.timeStamp });
          settle(releaseArchives(dx, recentSpeed(d.samples)));
        },
        onPointerCancel: () => {
          const d = drag.current;
          drag.current = null;
          if (d?.claimed) giveBack();
        },
      }
    : {};

  const heading = headingOf(item, t);
  const openable = item.type === 'inbox_message' && !!item.url;

  const under = useMemo(
    () => ({
      opacity: offset.interpolate({ inputRange: [...UNDERLAY_OPACITY.input], outputRange: [...UNDERLAY_OPACITY.output], extrapolate: 'clamp' }),
      scale: offset.interpolate({ inputRange: [...GLYPH_SCALE.input], outputRange: [...GLYPH_SCALE.output], extrapolate: 'clamp' }),
    }),
    [offset],
  );

  const body = (
    <>
      <View style={[styles.tile, { backgroundColor: c.dangerBg }]}>
        <Feather aria-hidden name={notificationIcon(item.type) as any} size={16} color={c.brand} />
      </View>
      <View style={styles.texts}>
        <Text style={[styles.heading, { color: c.text }]} numberOfLines={2}>
          {heading}
        </Text>
        {item.body ? (
          <Text style={[styles.body, { color: c.textSecondary }]} numberOfLines={3}>
            {item.body}
          </Text>
        ) : null}
        {invitation ? null : (
          <>
            <View style={styles.meta}>
              {item.project_name ? (
                <View style={[styles.tag, { backgroundColor: c.divider }]}>
                  <Text style={[styles.tagText, { color: c.textMuted }]} numberOfLines={1}>
                    {item.project_name}
                  </Text>
                </View>
              ) : null}
              <Text style={{ fontSize: 11, color: c.textMuted }}>{typeLabel(item.type)}</Text>
            </View>
            <View style={styles.timeRow}>
              <Text style={{ fontSize: 11, color: c.textDim }}>{formatRelativeTime(item.created_at, t)}</Text>
            </View>
          </>
        )}
      </View>
      {unread && !showArchived ? <View style={[styles.dot, { backgroundColor: c.brand }]} testID={`unread-${item.id}`} /> : null}
    </>
  );

  // The row's actions sit beside its button, not inside it, where a screen reader would read them as plain text.
  const dotRoom = unread && !showArchived ? 20 : 0;
  const actions = invitation ? (
    <View style={[styles.actions, { paddingRight: 20 + dotRoom }]}>
      <Pressable
        style={[styles.inviteButton, { backgroundColor: c.brand }]}
        onPress={() => onRespondInvitation(item, true)}
        accessibilityRole="button"
        testID={`accept-${item.id}`}
      >
        <Text style={{ color: c.white, fontSize: 13, fontWeight: '700' }}>Accepter</Text>
      </Pressable>
      <Pressable
        style={[styles.inviteButton, { borderWidth: 1.5, borderColor: c.border }]}
        onPress={() => onRespondInvitation(item, false)}
        accessibilityRole="button"
        testID={`decline-${item.id}`}
      >
        <Text style={{ color: c.textMuted, fontSize: 13, fontWeight: '600' }}>Refuser</Text>
      </Pressable>
    </View>
  ) : openable ? (
    <Pressable onPress={() => onOpenLink(item)} accessibilityRole="link" testID={`open-${item.id}`} hitSlop={6} style={[styles.open, { right: 20 + dotRoom }]}>
      <Text style={{ fontSize: 11, fontWeight: '700', color: c.brandText }}>Ouvrir</Text>
    </Pressable>
  ) : null;

  return (
    <View ref={node} style={styles.wrap} testID={`notification-${item.id}`}>
      {swipeable && moving ? (
        <Animated.View pointerEvents="none" style={[StyleSheet.absoluteFill, styles.under, { backgroundColor: c.brand, opacity: under.opacity }]}>
          <Animated.View style={{ transform: [{ scale: under.scale }] }} testID={`archive-glyph-${item.id}`}>
            <Feather name="archive" size={20} color={c.white} />
          </Animated.View>
        </Animated.View>
      ) : null}
      <Animated.View
        {...(pointer as object)}
        style={[moving ? { transform: [{ translateX: offset }] } : null, Platform.OS === 'web' ? ({ userSelect: 'none', touchAction: 'pan-y' } as any) : null]}
        testID={`notification-row-${item.id}`}
      >
        <View style={{ backgroundColor: unread ? c.dangerBg : c.bg }}>
        <Pressable
          onPress={() => {
            if (swiped.current) {
              swiped.current = false;
              return;
            }
            // Rows act in the active view only.
            if (!invitation && !showArchived) onMarkRead(item);
          }}
          onLongPress={() => {
            if (swiped.current) return;
            onCreateCard(item);
          }}
          delayLongPress={500}
          {...contextPress(() => onCreateCard(item))}
          accessibilityRole="button"
          accessibilityLabel={heading}
          style={({ pressed }) => [
            styles.row,
            // A row being swiped is no longer pressed: it stays opaque over the archive layer.
            { opacity: pressed && !invitation && !moving ? 0.7 : 1 },
            invitation ? { paddingBottom: 0 } : null,
          ]}
        >
          {body}
        </Pressable>
        {actions}
        </View>
      </Animated.View>
    </View>
  );
}

export const NotificationRow = memo(NotificationRowImpl);

const styles = StyleSheet.create({
  wrap: { position: 'relative', overflow: 'hidden' },
  // The glyph keeps its own width: stretched across the row, its scale would carry it off the left edge.
  under: { justifyContent: 'center', alignItems: 'flex-start', paddingLeft: 24 },
  row: { flexDirection: 'row', paddingHorizontal: 20, paddingVertical: 14, gap: 12, alignItems: 'flex-start' },
  tile: { width: 36, height: 36, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
  texts: { flex: 1, minWidth: 0 },
  heading: { fontSize: 14, fontWeight: '600', lineHeight: 20 },
  body: { fontSize: 13, lineHeight: 18, marginTop: 2 },
  meta: { flexDirection: 'row', alignItems: 'center', gap: 8, marginTop: 6 },
  tag: { borderRadius: 4, paddingHorizontal: 6, paddingVertical: 2, maxWidth: 120 },
  tagText: { fontSize: 10, fontWeight: '700', letterSpacing: 0.3 },
  timeRow: { flexDirection: 'row', justifyContent: 'space-between', alignItems: 'center', marginTop: 4 },
  actions: { flexDirection: 'row', gap: 8, paddingTop: 10, paddingBottom: 14, paddingLeft: 68 },
  open: { position: 'absolute', bottom: 14 },
  inviteButton: { flex: 1, borderRadius: 8, paddingVertical: 8, alignItems: 'center' },
  dot: { width: 8, height: 8, borderRadius: 4, marginTop: 6 },
});
