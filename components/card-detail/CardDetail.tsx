// The card sheet: a frame over its host (board, calendar, search) that composes the sections. The
// host owns the opening animation; each opening of a card mounts the sheet's body afresh.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { ActivityIndicator, Animated, ScrollView, StyleSheet, View } from 'react-native';
import { useKeyboardLayer } from '../../lib/keyboardLayers';
import { dialogRole, useModalFocus } from '../../lib/modalView';
import { bandeauLectureSeule } from '../../lib/cotisation';
import type { Card } from '../../lib/records';
import ReadOnlyBanner from '../ReadOnlyBanner';
import { installSheetStyles, SHEET_SURFACE_PROPS } from './desktop';
import { ChecklistsSection } from './ChecklistsSection';
import { DescriptionSection, useDescriptionEditor } from './DescriptionSection';
import { DueDateSection } from './DueDateSection';
import { LabelsSection } from './LabelsSection';
import { MembersSection } from './MembersSection';
import { SheetHeader } from './SheetHeader';
import { SheetStopwatchBadge } from './SheetStopwatch';
import { TitleSection, useTitleEditor } from './TitleSection';
import { ActivitySlot, AiChecklistSlot, AiDescriptionSlot, AiLabelsSlot, AttachmentsSlot, CommentsSlot, CoverSlot } from './slots';
import { useCardSheet } from './useCardSheet';
import { useShownCard } from './unsentText';

export { errorText } from './useCardSheet';
export { publicCardLink } from './SheetHeader';

export interface CardDetailProps {
  card: Card | null;
  expandAnim: Animated.Value;
  token: string;
  serverUrl: string;
  projectId: string;
  insets: { top: number; bottom: number; left?: number; right?: number };
  onClose: () => void;
  onCardUpdated: (partial: Partial<Card> & { id: string }) => void;
  onCardDeleted: (cardId: string) => void;
  onNeedRefetch: () => void;
}

export function CardDetail(props: CardDetailProps) {
  const { t } = useTranslation(undefined, { i18n });
  // How many fields hold unsent text; each opening's fields count themselves in and out.
  const [unsent] = useState(() => ({ current: 0 }));
  const card = useShownCard(props.card, unsent, t as unknown as (key: string) => string);
  if (!card) return null;
  // A new card id starts from nothing: every section's state goes with the old mount.
  return <CardSheet key={card.id} {...props} card={card} unsent={unsent} />;
}

function CardSheet(props: CardDetailProps & { card: Card; unsent: { current: number } }) {
  const { expandAnim, insets, onClose: hostClose } = props;
  const [opening, closing] = useOpening(expandAnim);
  // The page behind is given back as the close starts, not frames later once the fade is under way.
  const onClose = useCallback(() => {
    closing();
    hostClose();
  }, [closing, hostClose]);
  const ctx = useCardSheet({ ...props, onClose, bottomInset: insets.bottom });
  const c = ctx.colors;
  const title = useTitleEditor(ctx);
  const description = useDescriptionEditor(ctx);
  const scale = expandAnim.interpolate({ inputRange: [0, 1], outputRange: [0.93, 1] });
  const banner = bandeauLectureSeule({ read_only: ctx.readOnly }, ctx.owner);
  const root = useRef<View>(null);
  useEffect(installSheetStyles, []);
  // While open, the sheet is the page's top surface: Escape closes it (the sheet's way out, which asks
  // before dropping typed text), Tab stays among its controls.
  useKeyboardLayer(true, ctx.onClose, () => root.current as unknown as HTMLElement | null);
  // A dialog named by the card's title; the page behind it is out of reach while it is open.
  useModalFocus(opening, () => root.current as unknown as HTMLElement | null);

  return (
    <Animated.View
      ref={root as any}
      {...SHEET_SURFACE_PROPS}
      {...dialogRole(ctx.detail?.title ?? props.card.title)}
      testID="card-detail"
      style={[StyleSheet.absoluteFill, styles.overlay, { backgroundColor: c.bg, opacity: expandAnim, transform: [{ scale }] }]}
    >
      <SheetHeader ctx={ctx} topInset={insets.top} />
      {banner && <ReadOnlyBanner variante={banner} />}

      <ScrollView
        style={{ flex: 1 }}
        contentContainerStyle={{ paddingHorizontal: 24, paddingTop: 16, paddingBottom: insets.bottom + 48 }}
        showsVerticalScrollIndicator={false}
        keyboardShouldPersistTaps="handled"
      >
        <CoverSlot ctx={ctx} />
        <TitleSection ctx={ctx} editor={title} />

        <View style={title.editing ? styles.dimmed : undefined} pointerEvents={title.editing ? 'none' : 'auto'}>
          <LabelsSection ctx={ctx} aiButton={<AiLabelsSlot ctx={ctx} />} />
          <View style={styles.meta}>
            <DueDateSection ctx={ctx} />
            <SheetStopwatchBadge ctx={ctx} />
          </View>
          <DescriptionSection
            ctx={ctx}
            editor={description}
            aiButton={<AiDescriptionSlot ctx={ctx} blank={description.blank} read={description.read} setText={description.setText} />}
          />
          {ctx.loading && !ctx.detail && <ActivityIndicator color={c.brand} style={{ marginVertical: 16 }} accessibilityLabel={ctx.t('a11y.loading')} />}
          <ChecklistsSection ctx={ctx} aiButton={<AiChecklistSlot ctx={ctx} />} />
          <AttachmentsSlot ctx={ctx} />
          <MembersSection ctx={ctx} />
          <CommentsSlot ctx={ctx} />
          <ActivitySlot ctx={ctx} />
        </View>
      </ScrollView>
    </Animated.View>
  );
}

/** False once the sheet closes (told, or seen fading out), true again when it opens anew; and the telling. */
function useOpening(anim: Animated.Value): [boolean, () => void] {
  const [opening, setOpening] = useState(true);
  const closing = useCallback(() => setOpening(false), []);
  useEffect(() => {
    let last = (anim as unknown as { __getValue?: () => number }).__getValue?.() ?? 0;
    const id = anim.addListener(({ value }) => {
      if (value < last && value < 0.5) setOpening(false);
      else if (value > last) setOpening(true);
      last = value;
    });
    return () => anim.removeListener(id);
  }, [anim]);
  return [opening, closing];
}

const styles = StyleSheet.create({
  overlay: { zIndex: 100 },
  dimmed: { opacity: 0.25 },
  meta: { flexDirection: 'row', justifyContent: 'flex-end', gap: 8, marginBottom: 14 },
});

export default CardDetail;
