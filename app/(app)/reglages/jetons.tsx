// The access tokens page: the ingest token and the personal API token, issued and shown once.
import { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, Text, View } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { useTranslation } from 'react-i18next';
import EcranReglage from '../../../components/EcranReglage';
import { copyText } from '../../../lib/clipboard';
import { notify } from '../../../lib/dialogs';
import { type Palette } from '../../../lib/theme';
import { useColors } from '../../../session/theme';
import { useAccessToken, type TokenKind as Kind } from '../../../queries/tokens';

export const COPIED_MS = 2000;

interface Texts {
  titre: string;
  description: string;
  avertissement: string;
  etatAbsent: string;
  etatPresent: string;
  actionCreer: string;
  actionRefaire: string;
  libelleCopier: string;
}

function BlocJeton({ sorte, texts, colors }: { sorte: Kind; texts: Texts; colors: Palette }) {
  const { t } = useTranslation();
  const { status, busy: issuing, issue: issueToken } = useAccessToken(sorte);
  const [issued, setIssued] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const exists = status.data?.configured === true || issued !== null;

  const issuingRef = useRef(false);
  async function issue() {
    if (issuingRef.current) return;
    issuingRef.current = true;
    try {
      const result = await issueToken((text) => notify(t('common.error'), text));
      if (result.outcome === 'done' && result.record) setIssued(result.record.token ?? null);
    } finally {
      issuingRef.current = false;
    }
  }

  function copy() {
    if (!issued) return;
    // Within the press: the web view copies only then.
    void copyText(issued);
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  }

  return (
    <View testID={`token-${sorte}`} style={{ gap: 8 }}>
      <Text style={{ fontSize: 11, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted }}>{texts.titre.toUpperCase()}</Text>
      <Text style={{ fontSize: 12, lineHeight: 18, color: colors.textMuted }}>{texts.description}</Text>
      {issued !== null ? (
        <>
          <Text accessibilityLiveRegion="polite" aria-live="polite" style={{ fontSize: 12, color: colors.successText }}>
            {texts.avertissement}
          </Text>
          <View
            style={{
              flexDirection: 'row',
              alignItems: 'center',
              gap: 8,
              backgroundColor: colors.surfaceAlt,
              borderRadius: 8,
              paddingLeft: 12,
            }}
          >
            <Text
              testID={`token-${sorte}-value`}
              numberOfLines={1}
              ellipsizeMode="middle"
              style={{ flex: 1, fontSize: 12, fontFamily: 'monospace', color: colors.text }}
            >
              {issued}
            </Text>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel={texts.libelleCopier}
              onPress={copy}
              style={{ width: 32, height: 32, alignItems: 'center', justifyContent: 'center' }}
            >
              <Feather name={copied ? 'check' : 'copy'} size={16} color={copied ? colors.successText : colors.textMuted} />
            </Pressable>
          </View>
        </>
      ) : (
        <Text style={{ fontSize: 13, color: colors.text }}>{exists ? texts.etatPresent : texts.etatAbsent}</Text>
      )}
      <Pressable
        accessibilityRole="button"
        disabled={issuing}
        onPress={() => void issue()}
        style={{
          minHeight: 44,
          borderRadius: 8,
          borderWidth: 1,
          borderColor: colors.border,
          alignItems: 'center',
          justifyContent: 'center',
          marginTop: 4,
        }}
      >
        {issuing ? (
          <ActivityIndicator size="small" color={colors.brand} />
        ) : (
          <Text style={{ fontSize: 13, fontWeight: '600', color: colors.textSecondary }}>
            {exists ? texts.actionRefaire : texts.actionCreer}
          </Text>
        )}
      </Pressable>
    </View>
  );
}

export default function ReglageJetons() {
  const { t } = useTranslation();
  const colors = useColors();
  const block = (sorte: Kind, p: 'ingestToken' | 'apiToken', copier: string): Texts => ({
    titre: t(`settings.${p}Title`),
    description: t(`settings.${p}Desc`),
    avertissement: t(`settings.${p}NewWarning`),
    etatAbsent: t(`settings.${p}None`),
    etatPresent: t(`settings.${p}Configured`),
    actionCreer: t(`settings.${p}Generate`),
    actionRefaire: t(`settings.${p}Regenerate`),
    libelleCopier: t(copier),
  });

  return (
    <EcranReglage titre={t('settings.tokensTitle')}>
      <View style={{ marginTop: 28, gap: 28 }}>
        <BlocJeton sorte="ingest" texts={block('ingest', 'ingestToken', 'a11y.copyIngestToken')} colors={colors} />
        <BlocJeton sorte="api" texts={block('api', 'apiToken', 'a11y.copyApiToken')} colors={colors} />
      </View>
    </EcranReglage>
  );
}
