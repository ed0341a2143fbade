// The download page: the mobile apps in the stores, and the desktop build for the visitor's platform.
import { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, Image, Pressable, ScrollView, Text, View } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { iconTransparent } from '../lib/appConfig';
import { copyText } from '../lib/clipboard';
import {
  APPIMAGE_ALTERNATES,
  aptCommands,
  COPY_MARK_MS,
  detectPlatformKey,
  entryFor,
  isDebianKey,
  MANIFEST_URL,
  PLATFORMS,
  type PlatformKey,
} from '../lib/download';
import { ouvrirLien } from '../lib/links';
import { APP_STORE_URL, GOOGLE_PLAY_URL } from '../lib/settings';
import { lightColors } from '../lib/theme';

const RED = '#A00000';
const INK = '#1A1A1A';
const MUTED_WHITE = 'rgba(255,255,255,0.7)';
const card = { backgroundColor: '#FFFFFF', width: '100%', maxWidth: 460, borderRadius: 16, padding: 20 } as const;

export default function DownloadScreen() {
  const router = useRouter();
  const { t } = useTranslation();
  const [manifest, setManifest] = useState<unknown>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const [selected, setSelected] = useState<PlatformKey>('windows_x64');
  const [copied, setCopied] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let alive = true;
    void detectPlatformKey().then((key) => {
      if (alive) setSelected(key);
    });
    (async () => {
      try {
        // Always from the network: a cached list could offer a build that is gone.
        const res = await fetch(MANIFEST_URL, { cache: 'no-store' });
        if (res.status < 200 || res.status > 299) throw new Error(String(res.status));
        const doc: unknown = JSON.parse(await res.text());
        if (alive) setManifest(doc ?? {});
      } catch {
        if (alive) setError(t('telechargement.erreurListe'));
      } finally {
        if (alive) setLoading(false);
      }
    })();
    return () => {
      alive = false;
      if (timer.current) clearTimeout(timer.current);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const back = () => {
    if (router.canGoBack()) router.back();
    else router.replace('/(auth)/login');
  };

  const copy = (index: number, command: string) => {
    void copyText(command);
    setCopied(index);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied((c) => (c === index ? null : c)), COPY_MARK_MS);
  };

  const entry = manifest !== null ? entryFor(manifest, selected) : null;
  const alternateKey = APPIMAGE_ALTERNATES[selected];
  const alternate = manifest !== null && alternateKey ? entryFor(manifest, alternateKey) : null;
  const label = PLATFORMS.find((p) => p.key === selected)?.label ?? selected;

  return (
    <ScrollView
      style={{ flex: 1, backgroundColor: RED }}
      contentContainerStyle={{ alignItems: 'center', paddingHorizontal: 24, paddingVertical: 32 }}
    >
      <View style={{ width: '100%', maxWidth: 460 }}>
        <Pressable accessibilityRole="link" onPress={back} style={{ alignSelf: 'flex-start', marginBottom: 24 }}>
          <Text style={{ fontSize: 14, color: MUTED_WHITE }}>{t('telechargement.retour')}</Text>
        </Pressable>
      </View>
      <Image
        source={iconTransparent}
        style={{ width: 72, height: 72 }}
        resizeMode="contain"
        accessibilityElementsHidden
        importantForAccessibility="no"
        aria-hidden
      />
      <Text accessibilityRole="header" style={{ fontSize: 24, fontWeight: '700', color: '#FFFFFF', marginTop: 12 }}>
        {t('telechargement.titre')}
      </Text>
      <Text style={{ fontSize: 14, color: MUTED_WHITE, marginTop: 6, marginBottom: 32, textAlign: 'center' }}>
        {t('telechargement.sousTitre')}
      </Text>

      <View style={card}>
        <Text style={{ fontSize: 15, fontWeight: '700', color: INK, marginBottom: 12 }}>{t('telechargement.mobile')}</Text>
        <View style={{ flexDirection: 'row', flexWrap: 'wrap', gap: 10 }}>
          {[
            { text: t('telechargement.appStore'), url: APP_STORE_URL },
            { text: t('telechargement.googlePlay'), url: GOOGLE_PLAY_URL },
          ].map((b) => (
            <Pressable
              key={b.url}
              accessibilityRole="link"
              onPress={() => void ouvrirLien(b.url)}
              style={{ flexGrow: 1, flexBasis: 180, minWidth: 180, backgroundColor: INK, borderRadius: 12, paddingVertical: 12, paddingHorizontal: 14, alignItems: 'center' }}
            >
              <Text style={{ color: '#FFFFFF', fontWeight: '700', fontSize: 14, textAlign: 'center' }}>{b.text}</Text>
            </Pressable>
          ))}
        </View>
      </View>

      <Text style={{ fontSize: 15, fontWeight: '700', color: '#FFFFFF', marginTop: 28, marginBottom: 12 }}>
        {t('telechargement.ordinateur')}
      </Text>
      {loading ? <ActivityIndicator color="#FFFFFF" accessibilityLabel={t('a11y.loading')} /> : null}
      {error ? <Text style={{ color: '#FFB3B3', textAlign: 'center' }}>{error}</Text> : null}
      {manifest !== null && !error ? (
        <View style={card} testID="computer-card">
          <View style={{ flexDirection: 'row', flexWrap: 'wrap', gap: 8 }}>
            {PLATFORMS.map((p) => {
              const enabled = entryFor(manifest, p.key) !== null;
              const on = p.key === selected;
              return (
                <Pressable
                  key={p.key}
                  accessibilityRole="button"
                  accessibilityState={{ disabled: !enabled, selected: on }}
                  aria-disabled={!enabled}
                  aria-pressed={on}
                  disabled={!enabled}
                  onPress={() => setSelected(p.key)}
                  style={{
                    borderWidth: 1.5,
                    borderColor: on ? RED : '#DDDDD8',
                    backgroundColor: on ? RED : 'transparent',
                    borderRadius: 20,
                    paddingHorizontal: 12,
                    paddingVertical: 6,
                    opacity: enabled ? 1 : 0.35,
                  }}
                >
                  <Text style={{ fontSize: 13, fontWeight: '600', color: on ? '#FFFFFF' : INK }}>{p.label}</Text>
                </Pressable>
              );
            })}
          </View>
          {entry ? (
            <View style={{ marginTop: 16 }}>
              <Pressable
                accessibilityRole="button"
                onPress={() => void ouvrirLien(entry.url)}
                style={{ backgroundColor: RED, borderRadius: 12, paddingVertical: 16, alignItems: 'center' }}
              >
                <Text style={{ color: '#FFFFFF', fontWeight: '700', fontSize: 15 }}>
                  {t('telechargement.pourPlateforme', { plateforme: label })}
                </Text>
              </Pressable>
              <Text style={{ fontSize: 11, color: lightColors.textDim, textAlign: 'center', marginTop: 6 }}>v{entry.version}</Text>
              {alternate ? (
                <Pressable
                  accessibilityRole="button"
                  onPress={() => void ouvrirLien(alternate.url)}
                  style={{ borderWidth: 1.5, borderColor: RED, borderRadius: 12, paddingVertical: 12, alignItems: 'center', marginTop: 10 }}
                >
                  <Text style={{ color: RED, fontWeight: '600', fontSize: 14 }}>AppImage</Text>
                </Pressable>
              ) : null}
            </View>
          ) : (
            <Text style={{ fontSize: 13, color: lightColors.textDim, textAlign: 'center', marginTop: 16 }}>
              {t('telechargement.indisponible')}
            </Text>
          )}
          {isDebianKey(selected) ? (
            <View testID="apt-block" style={{ backgroundColor: INK, borderRadius: 10, padding: 14, marginTop: 18, gap: 8 }}>
              <Text style={{ fontSize: 11, fontWeight: '700', color: '#F5F5F0', letterSpacing: 1 }}>
                {t('telechargement.apt').toUpperCase()}
              </Text>
              {aptCommands(selected).map((command, i) => (
                <Pressable
                  key={i}
                  testID={`apt-line-${i + 1}`}
                  accessibilityRole="button"
                  onPress={() => copy(i, command)}
                  style={{ flexDirection: 'row', alignItems: 'center', gap: 8 }}
                >
                  <Text
                    numberOfLines={1}
                    style={{ flex: 1, fontSize: 11.5, fontFamily: 'monospace', color: '#F5F5F0' }}
                  >
                    {`$ ${command}`}
                  </Text>
                  {/* The icon font: no installed text font draws a copy mark. */}
                  <Feather
                    name={copied === i ? 'check' : 'copy'}
                    size={14}
                    color="#F5F5F0"
                    testID={`apt-mark-${i + 1}-${copied === i ? 'copied' : 'copy'}`}
                    importantForAccessibility="no-hide-descendants"
                    aria-hidden
                  />
                </Pressable>
              ))}
            </View>
          ) : null}
        </View>
      ) : null}
    </ScrollView>
  );
}
