// The add sheet: an organisation member to choose (organisation projects) or an e-mail address, and the role.
import { ActivityIndicator, Pressable, ScrollView, Text, TextInput, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { enterSubmits } from '../../../lib/formKeys';
import { MEMBER_ROLE_CHOICES } from '../../../lib/projects/rules';
import { useColors } from '../../../session/theme';
import Avatar from '../../Avatar';
import { SectionLabel, Sheet } from '../parts';
import { styles } from './styles';
import type { MemberWrites } from './useMemberWrites';
import type { ProjectSettings } from './useProjectSettings';

export function AddMemberSheet({ s, sheet }: { s: ProjectSettings; sheet: MemberWrites['sheet'] }) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const none = s.orgProject && s.candidates.length === 0;
  return (
    <Sheet visible={sheet.open} title={t('projectSettings.addToProject')} onClose={sheet.close} maxHeight="80%" testID="add-sheet">
      <ScrollView keyboardShouldPersistTaps="handled">
        <Text style={[styles.sheetTitle, { color: c.textMuted }]}>{t('projectSettings.addToProject').toUpperCase()}</Text>
        {s.orgProject ? (
          <>
            <SectionLabel>{t('projectSettings.orgMembers').toUpperCase()}</SectionLabel>
            {s.candidates.length === 0 ? (
              <Text style={{ fontSize: 13, color: c.textMuted, marginTop: 8 }}>{t('projectSettings.allAlreadyIn')}</Text>
            ) : (
              s.candidates.map((m) => {
                const on = sheet.chosen === m.id;
                return (
                  <Pressable
                    key={m.id}
                    onPress={() => sheet.setChosen(on ? null : m.id)}
                    accessibilityRole="radio"
                    aria-checked={on}
                    style={[styles.candidate, on ? { backgroundColor: c.dangerBg } : null]}
                    testID={`candidate-${m.id}`}
                  >
                    <Avatar name={m.name} avatarUrl={m.avatar_url} serverUrl={s.serverUrl} token={s.token} size={32} />
                    <View style={styles.texts}>
                      <Text style={{ fontSize: 14, fontWeight: '600', color: c.text }}>{m.name}</Text>
                      <Text style={{ fontSize: 11, color: c.textMuted }}>{m.email}</Text>
                    </View>
                    {on ? <Text style={{ color: c.brandText, fontWeight: '700' }}>✓</Text> : null}
                  </Pressable>
                );
              })
            )}
          </>
        ) : (
          <>
            <SectionLabel>{t('projectSettings.emailLabel').toUpperCase()}</SectionLabel>
            <TextInput
              value={sheet.email}
              onChangeText={sheet.setEmail}
              placeholder={t('projectSettings.emailPlaceholder')}
              placeholderTextColor={c.placeholder}
              keyboardType="email-address"
              autoCapitalize="none"
              autoFocus
              {...enterSubmits(() => void sheet.add())}
              accessibilityLabel={t('a11y.memberEmail')}
              style={[styles.field, { color: c.text, borderColor: c.brand }]}
              testID="member-email"
            />
          </>
        )}
        <SectionLabel style={{ marginTop: 12 }}>{t('projectSettings.role').toUpperCase()}</SectionLabel>
        <View style={styles.roles} accessibilityRole="radiogroup">
          {MEMBER_ROLE_CHOICES.map((r) => {
            const on = sheet.role === r;
            return (
              <Pressable
                key={r}
                onPress={() => sheet.setRole(r)}
                accessibilityRole="radio"
                aria-checked={on}
                style={[styles.roleOption, { borderColor: on ? c.brand : c.border, backgroundColor: on ? c.dangerBg : 'transparent' }]}
                testID={`role-${r}`}
              >
                <Text style={{ fontSize: 13, fontWeight: '600', color: on ? c.brand : c.textMuted }}>{r}</Text>
              </Pressable>
            );
          })}
        </View>
        {sheet.error ? (
          <Text style={{ fontSize: 13, color: c.brandText, marginTop: 10 }} testID="add-error">
            {sheet.error}
          </Text>
        ) : null}
        <Pressable
          onPress={sheet.add}
          disabled={sheet.adding || none}
          accessibilityRole="button"
          accessibilityState={{ disabled: sheet.adding || none }}
          style={[styles.button, { backgroundColor: c.brand, opacity: none ? 0.4 : 1 }]}
          testID="add-submit"
        >
          {sheet.adding ? <ActivityIndicator color={c.white} /> : <Text style={{ fontSize: 15, fontWeight: '700', color: c.white }}>{t('projectSettings.addButton')}</Text>}
        </Pressable>
      </ScrollView>
    </Sheet>
  );
}
