// Edits the AI configuration of one level (the user, an organisation or a project): presets, the
// connection test, save and remove. Hosts name the level's owner, and may pass their own call function.
import { useEffect, useRef, useState } from 'react';
import { Feather } from '@expo/vector-icons';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { AI_CONFIG_FIELDS, type AiConfig } from '../../lib/ai/config';
import { AI_KEY_PLACEHOLDER, AI_PRESETS, presetNeedsConfirm, type AiPreset } from '../../lib/ai/presets';
import { useCotisation } from '../../session/cotisation';
import { confirmAsync, notify } from '../../lib/dialogs';
import { type Palette } from '../../lib/theme';
import { useColors } from '../../session/theme';
import type { ApiFn } from '../../lib/types';
import { testAiProvider, useAiConfig, type AiOwner } from '../../queries/ai';
import MentionReservee from '../MentionReservee';

export interface AiConfigSectionProps {
  /** Whose configuration it is. */
  owner: AiOwner;
  /** The host's call function (a project's keeps its read-only rule); the session's otherwise. */
  api?: ApiFn;
  /** Key inside the aiConfig group: "titleUser", "titleOrg" or "titleProject". */
  titleKey: string;
  /** Key inside the aiConfig group: "subtitleUser", "subtitleOrg" or "subtitleProject". */
  subtitleKey: string;
  /** Always expanded, without a collapse control. */
  toujoursDeploye?: boolean;
}

export const TEST_OK_COLOR = '#22c55e';
export const TEST_FAIL_COLOR = '#ef4444';
export const TEST_RESULT_MS = 3000;

type Fields = Record<(typeof AI_CONFIG_FIELDS)[number], string>;
const EMPTY: Fields = { ai_base_url: '', ai_api_key: '', ai_model: '', stt_base_url: '', stt_api_key: '', stt_model: '' };

function fieldsFrom(c: AiConfig): Fields {
  const out = { ...EMPTY };
  for (const k of AI_CONFIG_FIELDS) out[k] = c[k] ?? '';
  return out;
}

/** The PUT body: every field trimmed, an empty one as null. */
export function aiConfigBody(f: Fields): AiConfig {
  const out = {} as AiConfig;
  for (const k of AI_CONFIG_FIELDS) out[k] = f[k].trim() === '' ? null : f[k].trim();
  return out;
}

export default function AiConfigSection({ owner, api, titleKey, subtitleKey, toujoursDeploye = false }: AiConfigSectionProps) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const { peutUtiliser } = useCotisation();

  const [expanded, setExpanded] = useState(toujoursDeploye);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<'ok' | 'fail' | null>(null);
  const [f, setFields] = useState<Fields>(EMPTY);
  // The fields as typed, for a write that ends after more typing.
  const shown = useRef<Fields>(EMPTY);
  const setF = (next: Fields | ((x: Fields) => Fields)) => {
    shown.current = typeof next === 'function' ? next(shown.current) : next;
    setFields(shown.current);
  };
  const edited = useRef(false);
  const resultTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (resultTimer.current) clearTimeout(resultTimer.current);
    };
  }, []);

  const config = useAiConfig(owner, api, peutUtiliser);
  const { query } = config;
  const saving = config.busy;

  // Another level shown in the same place starts from its own configuration, not the text typed for the previous one.
  const level = `${owner.kind}:${owner.id}`;
  const shownLevel = useRef(level);
  if (shownLevel.current !== level) {
    shownLevel.current = level;
    edited.current = false;
  }
  useEffect(() => {
    setF(EMPTY);
  }, [level]);

  // Each answer fills the fields, unless the user has typed since: typed text is never overwritten.
  useEffect(() => {
    if (query.data && !edited.current) setF(fieldsFrom(query.data));
  }, [query.data, query.dataUpdatedAt]);

  const set = (k: keyof Fields) => (v: string) => {
    edited.current = true;
    setF((x) => ({ ...x, [k]: v }));
  };

  const reload = async () => {
    edited.current = false;
    await query.refetch();
  };

  const title = t('aiConfig.' + titleKey).toUpperCase();

  if (!peutUtiliser) {
    return (
      <View testID="ai-config-section">
        <Text accessibilityRole="header" style={[styles.title, { color: c.textMuted, marginBottom: 10 }]}>
          {title}
        </Text>
        <MentionReservee pourquoi="ia" />
      </View>
    );
  }

  const keyFilled = f.ai_api_key.trim() !== '';
  const loading = query.isFetching;

  const choosePreset = async (p: AiPreset) => {
    if (presetNeedsConfirm(p, f.ai_base_url, f.ai_model)) {
      const yes = await confirmAsync(t('aiConfig.presetConfirmTitle'), t('aiConfig.presetConfirmMsg', { name: p.label }), {
        confirmLabel: t('aiConfig.presetConfirmBtn'),
      });
      if (!yes) return;
    }
    edited.current = true;
    setF((x) => ({ ...x, ai_base_url: p.url, ai_model: p.model }));
  };

  const showResult = (r: 'ok' | 'fail' | null) => {
    if (resultTimer.current) clearTimeout(resultTimer.current);
    resultTimer.current = null;
    setResult(r);
    if (r) {
      resultTimer.current = setTimeout(() => {
        resultTimer.current = null;
        if (mounted.current) setResult(null);
      }, TEST_RESULT_MS);
    }
  };

  const canTest = f.ai_base_url.trim() !== '' && keyFilled && !testing;
  const test = async () => {
    if (!canTest) return;
    setTesting(true);
    showResult(null);
    const outcome = await testAiProvider(f.ai_base_url.trim(), f.ai_api_key.trim(), f.ai_model.trim());
    if (!mounted.current) return;
    setTesting(false);
    showResult(outcome);
  };

  const save = async () => {
    if (saving) return;
    const sent = shown.current;
    // Typed over since: the text stays, and so does the form.
    await config.save(aiConfigBody(sent), {
      holds: () => AI_CONFIG_FIELDS.every((k) => shown.current[k] === sent[k]),
      close: () => {
        void reload();
        if (mounted.current) setExpanded(toujoursDeploye);
      },
      onRefusal: (text) => notify(t('aiConfig.error'), text),
    });
  };

  const remove = async () => {
    const yes = await confirmAsync(t('aiConfig.deleteTitle'), t('aiConfig.deleteMsg'), { confirmLabel: t('aiConfig.delete'), destructive: true });
    if (!yes) return;
    await config.remove({ close: () => void reload() });
  };

  const headerInner = (
    <>
      <View style={{ flex: 1 }}>
        <Text style={[styles.title, { color: c.textMuted }]}>{title}</Text>
        <Text style={[styles.subtitle, { color: c.textMuted }]}>{t('aiConfig.' + subtitleKey)}</Text>
      </View>
      {loading ? (
        <ActivityIndicator size="small" color={c.brand} accessibilityLabel={t('a11y.loading')} testID="ai-loading" />
      ) : (
        <View
          testID="ai-dot"
          // An image with its state as its name: the colour alone would not be heard.
          role="img"
          accessibilityLabel={t(keyFilled ? 'a11y.aiConfigured' : 'a11y.aiNotConfigured')}
          style={[styles.dot, { backgroundColor: keyFilled ? c.brand : c.border }]}
        />
      )}
      {!toujoursDeploye && (
        <Feather name={expanded ? 'chevron-up' : 'chevron-down'} size={16} color={c.textDim} style={{ marginLeft: 8 }} aria-hidden />
      )}
    </>
  );

  const testColor = result === 'ok' ? TEST_OK_COLOR : result === 'fail' ? TEST_FAIL_COLOR : null;
  const testLabel = result === 'ok' ? t('aiConfig.testOk') : result === 'fail' ? t('aiConfig.testFail') : t('aiConfig.test');

  return (
    <View testID="ai-config-section">
      {toujoursDeploye ? (
        <View style={styles.header} accessibilityRole="header">
          {headerInner}
        </View>
      ) : (
        <Pressable
          style={styles.header}
          onPress={() => setExpanded((x) => !x)}
          accessibilityRole="button"
          accessibilityState={{ expanded }}
          aria-expanded={expanded}
          testID="ai-toggle"
        >
          {headerInner}
        </Pressable>
      )}

      {expanded && (
        <View style={{ marginTop: 12 }}>
          <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={{ gap: 6 }}>
            {AI_PRESETS.map((p) => {
              const active = f.ai_base_url === p.url;
              return (
                <Pressable
                  key={p.label}
                  onPress={() => void choosePreset(p)}
                  accessibilityRole="button"
                  aria-pressed={active}
                  testID={'ai-preset-' + p.label}
                  style={[styles.pill, { borderColor: active ? c.brand : c.border, backgroundColor: active ? c.dangerBg : c.surface }]}
                >
                  <Text style={[styles.pillText, { color: active ? c.brandText : c.textMuted }]}>{p.label}</Text>
                </Pressable>
              );
            })}
          </ScrollView>

          <Field c={c} label={t('aiConfig.llmBaseUrl')} value={f.ai_base_url} onChange={set('ai_base_url')} placeholder={AI_PRESETS[0].url} a11y="LLM base URL" url testID="ai-base-url" />
          <Field c={c} label={t('aiConfig.apiKey')} value={f.ai_api_key} onChange={set('ai_api_key')} placeholder={AI_KEY_PLACEHOLDER} a11y="API key" secret testID="ai-key" />
          <Field c={c} label={t('aiConfig.llmModel')} value={f.ai_model} onChange={set('ai_model')} placeholder="gpt-4o" a11y="LLM model" testID="ai-model" />

          <View style={[styles.separator, { borderTopColor: c.divider }]}>
            <Text style={[styles.separatorText, { color: c.textDim }]}>{t('aiConfig.sttSection')}</Text>
          </View>
          <Field c={c} label={t('aiConfig.sttBaseUrl')} value={f.stt_base_url} onChange={set('stt_base_url')} placeholder={t('aiConfig.sttBaseUrlPlaceholder')} a11y="STT base URL" url testID="ai-stt-base-url" />
          <Field c={c} label={t('aiConfig.sttApiKey')} value={f.stt_api_key} onChange={set('stt_api_key')} placeholder={t('aiConfig.sttApiKeyPlaceholder')} a11y="STT API key" secret testID="ai-stt-key" />
          <Field c={c} label={t('aiConfig.sttModel')} value={f.stt_model} onChange={set('stt_model')} placeholder="whisper-1" a11y="STT model" testID="ai-stt-model" />

          <View style={styles.actions}>
            {keyFilled && (
              <Pressable onPress={() => void remove()} accessibilityRole="button" testID="ai-remove" style={[styles.outlined, { borderColor: c.border }]}>
                <Text style={[styles.outlinedText, { color: c.brandText }]}>{t('aiConfig.delete')}</Text>
              </Pressable>
            )}
            <Pressable
              onPress={() => void test()}
              disabled={!canTest}
              accessibilityRole="button"
              accessibilityLabel={testLabel}
              accessibilityState={{ disabled: !canTest }}
              testID="ai-test"
              style={[
                styles.outlined,
                { borderColor: testColor ?? c.border },
                testColor ? { backgroundColor: testColor } : null,
                !canTest && !testColor ? { opacity: 0.4 } : null,
              ]}
            >
              {testing ? (
                <ActivityIndicator size="small" color={c.brand} />
              ) : (
                <Text style={[styles.outlinedText, { color: testColor ? '#fff' : c.brand }]}>{testLabel}</Text>
              )}
            </Pressable>
            <Pressable
              onPress={() => void save()}
              disabled={saving}
              accessibilityRole="button"
              accessibilityState={{ disabled: saving }}
              testID="ai-save"
              style={[styles.save, { backgroundColor: c.brand }]}
            >
              {saving ? <ActivityIndicator size="small" color="#fff" /> : <Text style={styles.saveText}>{t('aiConfig.save')}</Text>}
            </Pressable>
          </View>
        </View>
      )}
    </View>
  );
}

interface FieldProps {
  c: Palette;
  label: string;
  value: string;
  onChange: (v: string) => void;
  placeholder: string;
  a11y: string;
  url?: boolean;
  secret?: boolean;
  testID: string;
}

function Field({ c, label, value, onChange, placeholder, a11y, url, secret, testID }: FieldProps) {
  return (
    <>
      <Text style={[styles.label, { color: c.textDim }]}>{label}</Text>
      <TextInput
        value={value}
        onChangeText={onChange}
        placeholder={placeholder}
        placeholderTextColor={c.placeholder}
        autoCapitalize="none"
        autoCorrect={false}
        keyboardType={url ? 'url' : 'default'}
        secureTextEntry={secret}
        accessibilityLabel={a11y}
        testID={testID}
        style={[styles.field, { color: c.text, borderColor: c.border, backgroundColor: c.surface }]}
      />
    </>
  );
}

const styles = StyleSheet.create({
  header: { flexDirection: 'row', alignItems: 'center' },
  title: { fontSize: 10, fontWeight: '700', letterSpacing: 2 },
  subtitle: { fontSize: 11, marginTop: 2 },
  dot: { width: 8, height: 8, borderRadius: 4 },
  pill: { borderRadius: 20, borderWidth: 1.5, paddingHorizontal: 12, paddingVertical: 5 },
  pillText: { fontSize: 12, fontWeight: '600' },
  label: { fontSize: 9, fontWeight: '700', letterSpacing: 1.5, marginTop: 10, marginBottom: 4 },
  field: { fontSize: 14, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10 },
  separator: { borderTopWidth: 1, marginTop: 16, paddingTop: 12 },
  separatorText: { fontSize: 9, fontWeight: '700', letterSpacing: 2 },
  actions: { flexDirection: 'row', gap: 8, marginTop: 12 },
  outlined: { borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 16, paddingVertical: 14, alignItems: 'center', justifyContent: 'center' },
  outlinedText: { fontSize: 14, fontWeight: '600' },
  save: { flex: 1, borderRadius: 10, paddingVertical: 14, alignItems: 'center', justifyContent: 'center' },
  saveText: { color: '#fff', fontSize: 14, fontWeight: '700' },
});

export { AiConfigSection };
