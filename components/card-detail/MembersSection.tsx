// Members of the card and the project's members sheet. Member changes are not reported to the host.
import { useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import Avatar from '../Avatar';
import type { ProjectMember } from '../../lib/records';
import { cardMemberRoad } from '../../queries/cardDetail';
import { focusAdd, focusItem, focusList } from '../../lib/actionFocus';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import { sectionLabel, type SheetCtx } from './sheetContext';
import { SheetButton } from './SheetButton';
import { useBusy } from './useBusy';

export function memberOps(ctx: SheetCtx) {
  const toggleCardMember = async (m: ProjectMember) => {
    const d = ctx.detail;
    if (!d) return;
    const has = d.members.some((x) => x.id === m.id);
    await ctx.cardWrites.writeCard(cardMemberRoad(ctx.cardWrites, d.id, m, !has));
  };
  return { toggleCardMember };
}

/** The members section and the project's members sheet. */
export function MembersSection({ ctx }: { ctx: SheetCtx }) {
  const members = useMembers(ctx);
  return (
    <>
      <MembersList ctx={ctx} members={members} />
      <MembersSheet ctx={ctx} members={members} />
    </>
  );
}

/** The members sheet's state and the member toggle; a member being toggled is busy everywhere. */
export function useMembers(ctx: SheetCtx) {
  const [sheetOpen, setSheetOpen] = useState(false);
  const busy = useBusy();
  const ops = memberOps(ctx);
  const toggle = (m: ProjectMember) => busy.run('member:' + m.id, () => ops.toggleCardMember(m));
  return { sheetOpen, setSheetOpen, toggle, isBusy: (id: string) => busy.isBusy('member:' + id) };
}

type Members = ReturnType<typeof useMembers>;

export function MembersList({ ctx, members: state }: { ctx: SheetCtx; members: Members }) {
  const { colors: c, t, readOnly } = ctx;
  const members = ctx.detail?.members ?? [];
  const onOpenSheet = () => state.setSheetOpen(true);
  return (
    <View style={[styles.section, { borderTopColor: c.divider }]} testID="card-members" {...focusList('card-members')}>
      <View style={styles.head}>
        <Text style={[sectionLabel, { color: c.textMuted }]}>{t('cardDetail.membersLabel')}</Text>
        {!readOnly && (
          <SheetButton onPress={onOpenSheet} label={t('a11y.addMember')} {...focusAdd('card-members')}>
            <Text style={{ fontSize: 20, fontWeight: '300', color: c.brandText }}>+</Text>
          </SheetButton>
        )}
      </View>
      {members.length === 0 ? (
        <Text style={{ color: c.textDim, fontStyle: 'italic', fontSize: 13 }}>{t('cardDetail.noMembers')}</Text>
      ) : (
        <View style={styles.avatars}>
          {members.map((m) => (
            <SheetButton
              key={m.id}
              {...focusItem(m.id)}
              disabled={readOnly}
              busy={state.isBusy(m.id)}
              onPress={() => void state.toggle(m as ProjectMember)}
              accessibilityRole={readOnly ? 'text' : 'button'}
              label={readOnly ? m.name : ctx.t('a11y.removeName', { name: m.name })}
            >
              <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={ctx.serverUrl} token={ctx.token} size={36} />
            </SheetButton>
          ))}
        </View>
      )}
    </View>
  );
}

export function MembersSheet({ ctx, members: state }: { ctx: SheetCtx; members: Members }) {
  const { colors: c, t } = ctx;
  const visible = state.sheetOpen;
  const onClose = () => state.setSheetOpen(false);
  const onCard = new Set((ctx.detail?.members ?? []).map((m) => m.id));
  return (
    <BottomSheet visible={visible} title={t('cardDetail.projectMembersTitle')} onClose={onClose} bottomInset={ctx.bottomInset} testID="members-sheet">
      <View {...focusList('members-sheet')}>
        {ctx.projectMembers.map((m) => (
          <SheetRow key={m.id} itemKey={m.id} onPress={() => void state.toggle(m)} busy={state.isBusy(m.id)} label={m.name} checked={onCard.has(m.id)}>
            <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={ctx.serverUrl} token={ctx.token} size={30} />
            <Text style={[rowText, { color: c.text }]}>{m.name}</Text>
            {onCard.has(m.id) && <Text aria-hidden style={{ color: c.brandText, fontSize: 16, fontWeight: '700' }}>v</Text>}
          </SheetRow>
        ))}
      </View>
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 10 },
  avatars: { flexDirection: 'row', flexWrap: 'wrap', gap: 8 },
});
