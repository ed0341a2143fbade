// User administration: the server address in use, and every account with its server role and
// state. Only a server administrator gets here; anybody else goes to the tasks tab unasked.
import { useCallback, useRef } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from 'react-native';
import { useFocusEffect, useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { createBusyGuard } from '../../lib/busy';
import { copyText } from '../../lib/clipboard';
import { confirmAsync, notify } from '../../lib/dialogs';
import { toggledServerRole, userRoleColor } from '../../lib/projects/rules';
import { useColors } from '../../session/theme';
import type { User } from '../../lib/types';
import { useAuthStore } from '../../stores/auth';
import { useUsersQuery, useUserWrites, type UserChange } from '../../queries/users';
import { Divider, JOIN_RUNNING, PersonRow, SectionLabel } from '../projects/parts';

export default function AdminScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const me = useAuthStore((s) => s.user);
  const query = useUsersQuery();
  const userWrites = useUserWrites();
  const { refetch } = query;
  const users = query.data ?? [];

  useFocusEffect(
    useCallback(() => {
      // The stored user's server role decides, before any request.
      if (useAuthStore.getState().user?.role !== 'admin') {
        router.replace('/(app)/(tabs)/tasks');
        return;
      }
      void refetch(JOIN_RUNNING);
    }, [refetch, router]),
  );

  const guard = useRef(createBusyGuard()).current;
  const change = async (u: User, body: UserChange) => {
    await userWrites.change(u.id, body, (text) => notify(t('admin.error'), text));
    void refetch();
  };

  const toggleActive = (u: User) =>
    guard.run('user:' + u.id, async () => {
    const active = u.is_active !== false;
    const yes = await confirmAsync(
      active ? t('admin.disableAccount') : t('admin.enableAccount'),
      active ? t('admin.disableConfirm', { name: u.name }) : t('admin.enableConfirm', { name: u.name }),
      { confirmLabel: t('common.confirm'), destructive: false },
    );
    if (yes) await change(u, { is_active: !active });
    });

  const toggleRole = (u: User) =>
    guard.run('user:' + u.id, async () => {
    const role = toggledServerRole(u.role);
    const yes = await confirmAsync(t('projectSettings.changeRoleTitle'), t('admin.changeRoleConfirm', { name: u.name, role }), {
      confirmLabel: t('common.confirm'),
      destructive: false,
    });
    if (yes) await change(u, { role });
    });

  if (me?.role !== 'admin') return <View style={[styles.fill, { backgroundColor: c.bg }]} />;

  return (
    <View style={[styles.fill, { backgroundColor: c.bg }]} testID="admin-screen">
      <View style={[styles.header, { paddingTop: insets.top + 12, borderBottomColor: c.border }]}>
        <Pressable onPress={() => router.back()} accessibilityRole="button" accessibilityLabel={t('a11y.back')} style={styles.back}>
          <Text style={{ fontSize: 28, fontWeight: '300', color: c.textSecondary }}>‹</Text>
        </Pressable>
        <View>
          <Text style={{ fontSize: 13, fontWeight: '700', letterSpacing: 2, color: c.text }} accessibilityRole="header">
            {t('admin.title')}
          </Text>
          <Text style={{ fontSize: 12, color: c.textMuted }}>{t('admin.subtitle')}</Text>
        </View>
      </View>
      <ScrollView contentContainerStyle={{ padding: 24, paddingBottom: insets.bottom + 32 }}>
        <SectionLabel>{t('admin.server')}</SectionLabel>
        <View style={styles.serverRow}>
          <Text style={{ flex: 1, fontSize: 12, color: c.textMuted }} numberOfLines={1} testID="admin-server">
            {serverUrl || t('admin.notConfigured')}
          </Text>
          {serverUrl ? (
            <Pressable onPress={() => void copyText(serverUrl)} accessibilityRole="button" accessibilityLabel={t('a11y.copyServerUrl')} hitSlop={8}>
              <Feather name="copy" size={14} color={c.textDim} />
            </Pressable>
          ) : null}
        </View>
        <Divider />
        <SectionLabel>{t('admin.users') + (users.length > 0 ? ` (${users.length})` : '')}</SectionLabel>
        {query.isFetching ? (
          <ActivityIndicator color={c.brand} style={{ marginVertical: 12 }} testID="admin-loading" />
        ) : (
          users.map((u) => {
            const own = u.id === me?.id;
            const active = u.is_active !== false;
            return (
              <PersonRow
                key={u.id}
                person={u}
                me={own ? t('admin.me') : undefined}
                badge={{ role: u.role, color: userRoleColor(u.role, c.brand), onPress: own ? undefined : () => void toggleRole(u), testID: `user-role-${u.id}` }}
                style={{ opacity: active ? 1 : 0.45 }}
                testID={`user-${u.id}`}
              >
                {own ? null : (
                  <Pressable
                    onPress={() => void toggleActive(u)}
                    accessibilityRole="button"
                    accessibilityLabel={active ? t('admin.disableAccount') : t('admin.enableAccount')}
                    style={[styles.state, { backgroundColor: active ? c.dangerBg : c.success + '22' }]}
                    testID={`user-state-${u.id}`}
                  >
                    {active ? (
                      // "⏸" has no text glyph in most system fonts and drew blank: its two bars are drawn instead.
                      <View style={styles.pause}>
                        <View style={[styles.pauseBar, { backgroundColor: c.brand }]} />
                        <View style={[styles.pauseBar, { backgroundColor: c.brand }]} />
                      </View>
                    ) : (
                      <Text style={{ fontSize: 12, fontWeight: '600', color: c.success }}>▶{'\uFE0E'}</Text>
                    )}
                  </Pressable>
                )}
              </PersonRow>
            );
          })
        )}
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  header: { flexDirection: 'row', alignItems: 'center', gap: 12, paddingHorizontal: 16, paddingBottom: 16, borderBottomWidth: 1 },
  back: { width: 36, height: 36, alignItems: 'center', justifyContent: 'center' },
  serverRow: { flexDirection: 'row', alignItems: 'center', gap: 8, marginTop: 8 },
  state: { width: 28, height: 28, borderRadius: 14, alignItems: 'center', justifyContent: 'center' },
  pause: { flexDirection: 'row', gap: 3 },
  pauseBar: { width: 3, height: 10, borderRadius: 1 },
});
