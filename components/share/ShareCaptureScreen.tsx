// Shared content (a text, an address, files) turned into a new card, or added to an existing one.
import { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Image, KeyboardAvoidingView, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from 'react-native';
import { useRouter } from 'expo-router';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { cleMessageRefus, codeCotisationDe } from '../../lib/refusal';
import { useColors } from '../../session/theme';
import { showToast } from '../../stores/toast';
import type { CardSearchHit } from '../../lib/records';
import { TITLE_MAX, UNNAMED_FILE, chooseShareProject, hasSharedContent, shareComment, sharedFields, type SharedFile } from '../../lib/cards/share';
import { useProjectStore } from '../../stores/project';
import { useShareIntent } from '../ShareIntent';
import { useCardSearch, useShareProjects, useShareWrites } from '../../queries/share';
import { useSignedIn } from '../../queries/session';
import { isSaid } from '../../lib/notices';
import { isCreated } from '../../queries/creates';

/** What a create whose answer was lost gives back: the user was told, the screen stays. */
const NOT_CONFIRMED = -1;

export default function ShareCaptureScreen() {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const router = useRouter();
  const insets = useSafeAreaInsets();
  // Signed out: nothing to capture into.
  const signedIn = useSignedIn();
  const { shareIntent, resetShareIntent } = useShareIntent();

  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [files, setFiles] = useState<SharedFile[]>([]);
  const [selected, setSelected] = useState<string | null>(() => useProjectStore.getState().currentProjectId);
  const [mode, setMode] = useState<'new' | 'existing'>('new');
  const [searchText, setSearchText] = useState('');
  const [chosen, setChosen] = useState<CardSearchHit | null>(null);
  const [busy, setBusy] = useState(false);

  const { projects, arrived, loading } = useShareProjects();
  const { results, searching } = useCardSearch(mode === 'existing', selected, searchText);
  const chosenOnce = useRef(false);
  const writes = useShareWrites();

  useEffect(() => {
    if (!signedIn) router.replace('/');
  }, [signedIn, router]);

  useEffect(() => {
    if (!hasSharedContent(shareIntent)) return;
    const f = sharedFields(shareIntent);
    setTitle(f.title);
    setDescription(f.description);
    setFiles(Array.isArray(shareIntent.files) ? shareIntent.files : []);
  }, [shareIntent]);

  useEffect(() => {
    if (!arrived || chosenOnce.current || projects.length === 0) return;
    chosenOnce.current = true;
    setSelected((s) => chooseShareProject(projects, s));
  }, [arrived, projects]);

  const close = () => {
    if (router.canGoBack()) router.back();
    else router.replace('/');
  };

  /** Sends every file in order; how many failed. */
  const sendFiles = async (cardId: string): Promise<number> => {
    let failed = 0;
    for (const file of files) {
      try {
        await writes.uploadSharedFile(cardId, file);
      } catch {
        failed++;
        showToast(t('shareCapture.attachmentError'), 'error');
      }
    }
    return failed;
  };

  const run = async (work: () => Promise<number>, done: string) => {
    setBusy(true);
    try {
      const failed = await work();
      // Not confirmed: the user has been told, and the screen keeps what it holds.
      if (failed === NOT_CONFIRMED) return;
      // A success toast never hides a file that could not be attached.
      if (failed > 0) showToast(t('shareCapture.attachmentError'), 'error');
      else showToast(done, 'success');
      useProjectStore.getState().triggerRefresh();
      resetShareIntent();
      close();
    } catch (e) {
      // A refusal the call function or the write layer has shown is not shown twice.
      if (isSaid(e)) return;
      const code = codeCotisationDe(e);
      const message = e instanceof Error ? e.message : '';
      showToast(code ? t(cleMessageRefus(code)) : message || t('shareCapture.error'), 'error');
    } finally {
      setBusy(false);
    }
  };

  const create = () =>
    run(async () => {
      const d = description.trim();
      const project = selected;
      if (!project) return 0;
      const made = await writes.createCard({ project_id: project, title: title.trim(), ...(d ? { description: d } : {}) });
      if (made.outcome === 'refused' && !isSaid(made.error)) throw made.error;
      // Not confirmed, refused or not sent: the user has been told.
      if (!isCreated(made)) return NOT_CONFIRMED;
      // No card (the session ended): a failure, not a created card.
      if (!made.record) throw new Error('');
      return sendFiles(made.record.id);
    }, t('shareCapture.created'));

  const addToCard = () =>
    run(async () => {
      if (!chosen) return 0;
      const cardId = chosen.id;
      const made = await writes.addComment(cardId, shareComment(title, description, t('shareCapture.attachmentComment')));
      if (made.outcome === 'refused' && !isSaid(made.error)) throw made.error;
      if (!isCreated(made)) return NOT_CONFIRMED;
      if (!made.record) throw new Error('');
      return sendFiles(cardId);
    }, t('shareCapture.addedToCard'));

  const canCreate = mode === 'new' && title.trim() !== '' && !!selected && !busy;
  const canAdd = mode === 'existing' && !!chosen && !busy;
  const enabled = canCreate || canAdd;

  const field = [styles.field, { borderColor: c.border, backgroundColor: c.surface, color: c.text }];
  const caption = [styles.caption, { color: c.textMuted }];

  return (
    <KeyboardAvoidingView style={[styles.page, { backgroundColor: c.bg, paddingTop: insets.top + 12, paddingBottom: insets.bottom + 12 }]} testID="share-capture">
      <View style={styles.head}>
        <Text style={[styles.title, { color: c.text }]} accessibilityRole="header">
          {t('shareCapture.title')}
        </Text>
        <Pressable
          onPress={() => {
            resetShareIntent();
            close();
          }}
          accessibilityRole="button"
          accessibilityLabel={t('common.close')}
          hitSlop={8}
        >
          <Text style={{ fontSize: 20, color: c.textMuted }}>✕</Text>
        </Pressable>
      </View>
      <ScrollView style={{ flex: 1 }} keyboardShouldPersistTaps="handled">
        <Text style={caption}>{t('shareCapture.titleLabel')}</Text>
        <TextInput
          multiline
          maxLength={TITLE_MAX}
          value={title}
          onChangeText={setTitle}
          placeholder={t('shareCapture.titlePlaceholder')}
          placeholderTextColor={c.placeholder}
          accessibilityLabel={t('shareCapture.titleLabel')}
          style={field}
          testID="share-title"
        />
        <Text style={caption}>{t('shareCapture.descriptionLabel')}</Text>
        <TextInput
          multiline
          value={description}
          onChangeText={setDescription}
          placeholder={t('shareCapture.descriptionPlaceholder')}
          placeholderTextColor={c.placeholder}
          accessibilityLabel={t('shareCapture.descriptionLabel')}
          style={[field, { minHeight: 80, textAlignVertical: 'top' }]}
          testID="share-description"
        />
        {files.length > 0 && (
          <>
            <Text style={caption}>{t('shareCapture.filesLabel')}</Text>
            <View style={styles.files}>
              {files.map((f, i) => (
                <View key={i} style={styles.fileTile} testID="share-file">
                  {(f.mimeType ?? '').startsWith('image/') ? (
                    <Image source={{ uri: f.path }} style={styles.thumb} />
                  ) : (
                    <View style={[styles.thumb, { backgroundColor: c.surface, alignItems: 'center', justifyContent: 'center' }]}>
                      <Text style={{ fontSize: 24, color: c.textMuted }}>📄</Text>
                    </View>
                  )}
                  <Text numberOfLines={1} style={{ fontSize: 11, color: c.textMuted }}>
                    {f.fileName || UNNAMED_FILE}
                  </Text>
                </View>
              ))}
            </View>
          </>
        )}
        <Text style={caption}>{t('shareCapture.projectLabel')}</Text>
        {loading ? (
          <ActivityIndicator color={c.brand} />
        ) : (
          <View style={styles.chips}>
            {projects.map((p) => {
              const ro = p.read_only === true;
              const on = selected === p.id;
              return (
                <Pressable
                  key={p.id}
                  disabled={ro}
                  onPress={() => setSelected(p.id)}
                  accessibilityRole="radio"
                  accessibilityState={{ checked: on, disabled: ro }}
                  aria-checked={on}
                  accessibilityHint={ro ? t('cotisation.lectureSeuleTitre') : undefined}
                  style={[styles.chip, { borderColor: on ? c.brand : c.border, backgroundColor: on ? c.dangerBg : c.surface, opacity: ro ? 0.5 : 1 }]}
                  testID={'share-project-' + p.id}
                >
                  <Text style={{ fontSize: 13, fontWeight: '600', color: on ? c.brand : c.text }}>
                    {ro ? `${p.name} (${t('cotisation.lectureSeuleTitre')})` : p.name}
                  </Text>
                </Pressable>
              );
            })}
          </View>
        )}
        {mode === 'existing' && (
          <>
            <Text style={caption}>{t('shareCapture.existingCardLabel')}</Text>
            {chosen ? (
              <View style={[styles.chosen, { borderColor: c.brand, backgroundColor: c.dangerBg }]} testID="share-chosen">
                <Text numberOfLines={1} style={{ flex: 1, color: c.text, fontSize: 14 }}>
                  📌 {chosen.title}
                </Text>
                <Pressable onPress={() => setChosen(null)} accessibilityRole="button">
                  <Text style={{ color: c.brandText, fontWeight: '600' }}>{t('shareCapture.changeCard')}</Text>
                </Pressable>
              </View>
            ) : (
              <>
                <TextInput
                  value={searchText}
                  onChangeText={setSearchText}
                  placeholder={t('shareCapture.searchCardPlaceholder')}
                  placeholderTextColor={c.placeholder}
                  accessibilityLabel={t('shareCapture.searchCardPlaceholder')}
                  style={field}
                  testID="share-search"
                />
                {searching ? (
                  <ActivityIndicator color={c.brand} style={{ marginTop: 8 }} />
                ) : (
                  results.map((hit) => (
                    <Pressable key={hit.id} onPress={() => setChosen(hit)} accessibilityRole="button" style={styles.hit} testID={'share-hit-' + hit.id}>
                      <Text numberOfLines={1} style={{ fontSize: 14, fontWeight: '600', color: c.text }}>
                        {hit.title}
                      </Text>
                      <Text style={{ fontSize: 12, color: c.textMuted }}>{hit.column_name}</Text>
                    </Pressable>
                  ))
                )}
              </>
            )}
          </>
        )}
      </ScrollView>
      <Pressable
        onPress={() => {
          setMode((m) => (m === 'new' ? 'existing' : 'new'));
          setChosen(null);
        }}
        accessibilityRole="button"
        style={{ paddingVertical: 12 }}
        testID="share-mode"
      >
        <Text style={{ fontSize: 13, fontWeight: '600', color: c.brandText }}>
          {mode === 'new' ? t('shareCapture.switchToExisting') : t('shareCapture.switchToNew')}
        </Text>
      </Pressable>
      <Pressable
        disabled={!enabled}
        onPress={() => void (mode === 'new' ? create() : addToCard())}
        accessibilityRole="button"
        accessibilityState={{ disabled: !enabled }}
        style={[styles.action, { backgroundColor: c.brand, opacity: enabled ? 1 : 0.5 }]}
        testID="share-submit"
      >
        {busy ? (
          <ActivityIndicator color="#fff" />
        ) : (
          <Text style={styles.actionText}>{mode === 'new' ? t('shareCapture.create') : t('shareCapture.addToCard')}</Text>
        )}
      </Pressable>
    </KeyboardAvoidingView>
  );
}

export { ShareCaptureScreen };

const styles = StyleSheet.create({
  page: { flex: 1, paddingHorizontal: 20 },
  head: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between' },
  title: { fontSize: 20, fontWeight: '700' },
  caption: { fontSize: 13, fontWeight: '600', marginTop: 16, marginBottom: 6 },
  field: { fontSize: 15, borderWidth: 1.5, borderRadius: 10, paddingHorizontal: 12, paddingVertical: 10 },
  files: { flexDirection: 'row', flexWrap: 'wrap', gap: 10 },
  fileTile: { width: 72, gap: 4, alignItems: 'center' },
  thumb: { width: 56, height: 56, borderRadius: 8 },
  chips: { flexDirection: 'row', flexWrap: 'wrap', gap: 8 },
  chip: { borderWidth: 1.5, borderRadius: 16, paddingHorizontal: 12, paddingVertical: 6 },
  chosen: { flexDirection: 'row', alignItems: 'center', gap: 8, borderWidth: 1.5, borderRadius: 10, padding: 12 },
  hit: { paddingVertical: 10 },
  action: { borderRadius: 10, paddingVertical: 14, alignItems: 'center' },
  actionText: { color: '#fff', fontSize: 15, fontWeight: '700' },
});
