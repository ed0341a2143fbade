// The project's id for the ingest interface, with a copy button that shows its check for a while.
import { useEffect, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { Pressable, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../../i18n';
import { copyText } from '../../../lib/clipboard';
import { useColors } from '../../../session/theme';
import { SectionLabel } from '../parts';
import { mono, styles } from './styles';

/** How long the copy button shows its check after the last copy (ms). */
export const COPY_MARK_MS = 2000;

export function ProjectIdSection({ projectId }: { projectId: string }) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (copyTimer.current) clearTimeout(copyTimer.current);
  }, []);
  const copyId = () => {
    void copyText(projectId);
    setCopied(true);
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPY_MARK_MS);
  };
  return (
    <>
      <SectionLabel>{t('projectSettings.projectId')}</SectionLabel>
      <Text style={{ fontSize: 12, color: c.textMuted, marginTop: 6 }}>{t('projectSettings.projectIdDesc')}</Text>
      <View style={[styles.idRow, { backgroundColor: c.surfaceAlt }]}>
        <Text style={{ flex: 1, fontFamily: mono, fontSize: 12, color: c.text }} numberOfLines={1} ellipsizeMode="middle" testID="project-id" selectable>
          {projectId}
        </Text>
        <Pressable onPress={copyId} accessibilityRole="button" accessibilityLabel={t('projectSettings.projectId')} style={styles.copy} testID="copy-project-id">
          <Feather name={copied ? 'check' : 'copy'} size={14} color={copied ? c.success : c.textMuted} testID={copied ? 'copied' : undefined} />
        </Pressable>
      </View>
    </>
  );
}
