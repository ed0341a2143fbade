// The switch of the server's community AI, shown only when the server offers it, with today's quota.
import { StyleSheet, Switch, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useCotisation } from '../../session/cotisation';
import { useColors } from '../../session/theme';
import { useCommunityAiStatus } from '../../queries/ai';

export interface CommunityAiSectionProps {
  enabled: boolean;
  onToggle: (next: boolean) => void;
}

export default function CommunityAiSection({ enabled, onToggle }: CommunityAiSectionProps) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const { peutUtiliser } = useCotisation();
  const status = useCommunityAiStatus(peutUtiliser);

  if (!peutUtiliser || status.isFetching || status.data?.available !== true) return null;
  const { remaining, limit } = status.data;
  const title = t('settings.communityAiTitle');

  return (
    <View testID="community-ai-section">
      <View style={styles.header}>
        <View style={{ flex: 1 }}>
          <Text style={[styles.title, { color: c.textMuted }]}>{title.toUpperCase()}</Text>
          <Text style={[styles.desc, { color: c.textMuted }]}>{t('settings.communityAiDesc')}</Text>
        </View>
        <Switch
          value={enabled}
          onValueChange={onToggle}
          trackColor={{ false: c.border, true: c.brand }}
          thumbColor="#fff"
          {...({ activeThumbColor: '#fff' } as object)}
          accessibilityLabel={title}
          testID="community-ai-switch"
        />
      </View>
      {enabled && typeof remaining === 'number' && (
        <Text style={[styles.quota, { color: c.textMuted }]} testID="community-ai-quota">
          {t('settings.communityAiQuota', { remaining, limit })}
        </Text>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center', gap: 12 },
  title: { fontSize: 10, fontWeight: '700', letterSpacing: 2 },
  desc: { fontSize: 11, marginTop: 2 },
  quota: { fontSize: 11, marginTop: 6 },
});

export { CommunityAiSection };
