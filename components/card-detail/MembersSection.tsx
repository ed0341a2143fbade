// Members of the card and the project's members sheet. Member changes are not reported to the host.
import { useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import Avatar from '../Avatar';
import { cardEndpoints, type ProjectMember } from '../../lib/records';
import { BottomSheet, SheetRow, rowText } from './BottomSheet';
import { sectionLabel, type SheetCtx } from './sheetContext';

export function memberOps(ctx: SheetCtx) {
  const toggleCardMember = async (m: ProjectMember) => {
    const d = ctx.detail;
    if (!d) return;
    const has = d.members.some((x) => x.id === m.id);
    const ep = cardEndpoints(ctx.api);
    try {
      if (has) await ep.removeCardMember(d.id, m.id);
      else await ep.addCardMember(d.id, m.id);
    } catch {
      return;
    }
    ctx.updateDetail((x) => ({
      ...x,
      members: has ? x.members.filter((y) => y.id !== m.id) : x.members.some((y) => y.id === m.id) ? x.members : [...x.members, m],
    }));
  };
  return { toggleCardMember };
}

/** The members section and the project's members sheet. */
export function MembersSection({ ctx }: { ctx: SheetCtx }) {
  const [sheetOpen, setSheetOpen] = useState(false);
  return (
    <>
      <MembersList ctx={ctx} onOpenSheet={() => setSheetOpen(true)} />
      <MembersSheet ctx={ctx} visible={sheetOpen} onClose={() => setSheetOpen(false)} />
    </>
  );
}

export function MembersList({ ctx, onOpenSheet }: { ctx: SheetCtx; onOpenSheet: () => void }) {
  const { colors: c, t, readOnly } = ctx;
  const members = ctx.detail?.members ?? [];
  const { toggleCardMember } = memberOps(ctx);
  return (
    <View style={[styles.section, { borderTopColor: c.divider }]} testID="card-members">
      <View style={styles.head}>
        <Text style={[sectionLabel, { color: c.textMuted }]}>{t('cardDetail.membersLabel')}</Text>
        {!readOnly && (
          <Pressable onPress={onOpenSheet} accessibilityRole="button" accessibilityLabel={t('a11y.addMember')}>
            <Text style={{ fontSize: 20, fontWeight: '300', color: c.brand }}>+</Text>
          </Pressable>
        )}
      </View>
      {members.length === 0 ? (
        <Text style={{ color: c.textDim, fontStyle: 'italic', fontSize: 13 }}>{t('cardDetail.noMembers')}</Text>
      ) : (
        <View style={styles.avatars}>
          {members.map((m) => (
            <Pressable
              key={m.id}
              disabled={readOnly}
              onPress={() => void toggleCardMember(m as ProjectMember)}
              accessibilityRole={readOnly ? 'text' : 'button'}
              accessibilityLabel={readOnly ? m.name : 'Remove ' + m.name}
            >
              <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={ctx.serverUrl} token={ctx.token} size={36} />
            </Pressable>
          ))}
        </View>
      )}
    </View>
  );
}

export function MembersSheet({ ctx, visible, onClose }: { ctx: SheetCtx; visible: boolean; onClose: () => void }) {
  const { colors: c, t } = ctx;
  const { toggleCardMember } = memberOps(ctx);
  const onCard = new Set((ctx.detail?.members ?? []).map((m) => m.id));
  return (
    <BottomSheet visible={visible} title={t('cardDetail.projectMembersTitle')} onClose={onClose} bottomInset={ctx.bottomInset} testID="members-sheet">
      {ctx.projectMembers.map((m) => (
        <SheetRow key={m.id} onPress={() => void toggleCardMember(m)} label={m.name}>
          <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={ctx.serverUrl} token={ctx.token} size={30} />
          <Text style={[rowText, { color: c.text }]}>{m.name}</Text>
          {onCard.has(m.id) && <Text style={{ color: c.brand, fontSize: 16, fontWeight: '700' }}>v</Text>}
        </SheetRow>
      ))}
    </BottomSheet>
  );
}

const styles = StyleSheet.create({
  section: { marginTop: 20, paddingTop: 20, borderTopWidth: 1 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 10 },
  avatars: { flexDirection: 'row', flexWrap: 'wrap', gap: 8 },
});
