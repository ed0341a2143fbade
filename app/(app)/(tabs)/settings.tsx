// The profile tab: avatar and name, the rows to every settings page, the about links and signing out.
import { useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, Text, TextInput, View } from 'react-native';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import Avatar from '../../../components/Avatar';
import LigneReglage from '../../../components/LigneReglage';
import { ModalLayer } from '../../../components/ModalLayer';
import SectionReglages from '../../../components/SectionReglages';
import { appVersion } from '../../../lib/appConfig';
import { signalerBug } from '../../../lib/crash';
import { confirmAsync, notify } from '../../../lib/dialogs';
import { pickImage, requestMediaLibraryPermission } from '../../../lib/imagePicker';
import { ouvrirLien } from '../../../lib/links';
import { dialogRole, useDialog } from '../../../lib/modalView';
import { endSession } from '../../../session/endSession';
import {
  avatarFileName,
  avatarMimeType,
  languageName,
  OFFICIAL_SITE_URL,
  PRIVACY_URL,
  PUBLIC_WEB_HOST,
} from '../../../lib/settingsRules';
import { useColors, useThemeMode } from '../../../session/theme';
import { useCotisationAuFocus } from '../../../session/useCotisationAuFocus';
import { useAuthStore } from '../../../stores/auth';
import { useProfileWrites } from '../../../queries/profile';
import { usePictureAccess } from '../../../queries/session';
import { isSaid } from '../../../lib/notices';

export default function SettingsScreen() {
  const { t, i18n } = useTranslation();
  const router = useRouter();
  const colors = useColors();
  const insets = useSafeAreaInsets();
  const themeMode = useThemeMode();
  const serverUrl = useAuthStore((s) => s.serverUrl);
  // Only for the picture's own request; server data goes through the profile's writes.
  const { token } = usePictureAccess();
  const user = useAuthStore((s) => s.user);
  useCotisationAuFocus();

  const [sheetOpen, setSheetOpen] = useState(false);
  const [draft, setDraftState] = useState('');
  // The field's text as typed, for a write that ends after more typing.
  const draftRef = useRef('');
  const setDraft = (text: string) => {
    draftRef.current = text;
    setDraftState(text);
  };
  const profile = useProfileWrites();
  const saving = profile.busy;
  const [uploading, setUploading] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const uploadingRef = useRef(false);
  const savingRef = useRef(false);
  const signingOutRef = useRef(false);
  const namePanel = useDialog<View>(sheetOpen, () => setSheetOpen(false));

  const linkTexts = {
    titre: t('common.linkFailedTitle'),
    explication: t('common.linkFailedBody'),
    copier: t('common.copy'),
    fermer: t('common.close'),
  };

  const themeValue =
    themeMode === 'light'
      ? t('settings.themeLight')
      : themeMode === 'dark'
        ? t('settings.themeDark')
        : t('settings.themeSystem');

  async function replaceAvatar() {
    if (uploadingRef.current) return;
    if (!(await requestMediaLibraryPermission())) {
      notify(t('common.error'), t('settings.galleryPermission'));
      return;
    }
    const picked = await pickImage();
    if (!picked) return;
    uploadingRef.current = true;
    setUploading(true);
    try {
      const form = new FormData();
      // The part carries the picked file's own type; a file without one goes as JPEG.
      const content = picked.type ? picked.file : new Blob([picked.file], { type: avatarMimeType(picked.type) });
      form.append('file', content, avatarFileName(picked.name));
      const r = await profile.uploadAvatar(form, (text) => notify(t('common.error'), text));
      // A failure the server gave no text for.
      if (r.outcome === 'refused' && !isSaid(r.error)) notify(t('common.error'), r.error instanceof Error ? r.error.message : String(r.error));
    } finally {
      uploadingRef.current = false;
      setUploading(false);
    }
  }

  function openSheet() {
    setDraft(user?.name ?? '');
    setSheetOpen(true);
  }

  async function saveName() {
    const sent = draftRef.current;
    const name = sent.trim();
    if (!name || savingRef.current) return;
    savingRef.current = true;
    try {
      // Not shown, or typed over since: the sheet stays open with the field's text.
      await profile.saveName(name, {
        holds: () => draftRef.current === sent,
        close: () => setSheetOpen(false),
        onRefusal: (text) => notify(t('common.error'), text),
      });
    } finally {
      savingRef.current = false;
    }
  }

  async function signOut() {
    if (signingOutRef.current) return;
    const yes = await confirmAsync(t('settings.logoutConfirm'), t('settings.logoutBody'), {
      confirmLabel: t('settings.logout'),
      cancelLabel: t('common.cancel'),
    });
    if (!yes) return;
    signingOutRef.current = true;
    setSigningOut(true);
    try {
      await endSession();
      router.replace('/(auth)/login');
    } finally {
      signingOutRef.current = false;
      setSigningOut(false);
    }
  }

  return (
    <View style={{ flex: 1, backgroundColor: colors.bg }}>
      <View
        style={{
          flexDirection: 'row',
          alignItems: 'center',
          justifyContent: 'space-between',
          paddingHorizontal: 24,
          paddingTop: insets.top + 12,
          paddingBottom: 16,
          borderBottomWidth: 1,
          borderBottomColor: colors.border,
        }}
      >
        <Text accessibilityRole="header" style={{ fontSize: 28, fontWeight: '800', letterSpacing: -1, color: colors.text }}>
          {t('settings.title')}
        </Text>
        {user?.role === 'admin' ? (
          <Pressable
            accessibilityRole="button"
            onPress={() => router.push('/(app)/admin')}
            style={{ backgroundColor: colors.brand, borderRadius: 8, paddingHorizontal: 10, paddingVertical: 4 }}
          >
            <Text style={{ color: colors.white, fontSize: 12, fontWeight: '700' }}>{t('settings.admin')}</Text>
          </Pressable>
        ) : null}
      </View>
      <ScrollView contentContainerStyle={{ paddingHorizontal: 24, paddingTop: 20, paddingBottom: insets.bottom + 32 }}>
        {user ? (
          <View style={{ flexDirection: 'row', alignItems: 'center', gap: 14 }}>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel={t('a11y.changeProfilePicture')}
              onPress={() => void replaceAvatar()}
              style={{ width: 48, height: 48 }}
            >
              <Avatar name={user.name} avatarUrl={user.avatar_url} serverUrl={serverUrl} token={token} size={48} />
              {uploading ? (
                <View
                  style={{
                    position: 'absolute',
                    top: 0,
                    left: 0,
                    width: 48,
                    height: 48,
                    borderRadius: 24,
                    backgroundColor: colors.overlay,
                    alignItems: 'center',
                    justifyContent: 'center',
                  }}
                >
                  <ActivityIndicator size="small" color={colors.white} accessibilityLabel={t('a11y.uploadingEllipsis')} />
                </View>
              ) : (
                <View
                  style={{
                    position: 'absolute',
                    right: -2,
                    bottom: -2,
                    width: 18,
                    height: 18,
                    borderRadius: 9,
                    backgroundColor: colors.brand,
                    borderWidth: 1.5,
                    borderColor: colors.white,
                    alignItems: 'center',
                    justifyContent: 'center',
                  }}
                >
                  <Text aria-hidden style={{ color: colors.white, fontSize: 10 }}>✎</Text>
                </View>
              )}
            </Pressable>
            <View style={{ flex: 1 }}>
              <Text style={{ fontSize: 16, fontWeight: '700', color: colors.text }}>{user.name}</Text>
              <Text style={{ fontSize: 12, color: colors.textMuted }}>{user.email}</Text>
            </View>
            <Pressable
              accessibilityRole="button"
              onPress={openSheet}
              style={{
                minHeight: 44,
                paddingHorizontal: 14,
                justifyContent: 'center',
                borderWidth: 1,
                borderColor: colors.border,
                borderRadius: 10,
              }}
            >
              <Text style={{ fontSize: 13, fontWeight: '600', color: colors.textSecondary }}>{t('settings.modify')}</Text>
            </Pressable>
          </View>
        ) : null}

        <SectionReglages titre={t('settings.account')} colors={colors}>
          <LigneReglage libelle={t('settings.organisations')} colors={colors} onPress={() => router.push('/(app)/organisations')} />
          <LigneReglage
            libelle={t('settings.security')}
            colors={colors}
            dernier
            onPress={() => router.push('/(app)/reglages/securite')}
          />
        </SectionReglages>

        <SectionReglages titre={t('settings.preferences')} colors={colors}>
          <LigneReglage
            libelle={t('settings.language')}
            valeur={languageName(i18n.language)}
            colors={colors}
            onPress={() => router.push('/(app)/reglages/langue')}
          />
          <LigneReglage
            libelle={t('settings.theme')}
            valeur={themeValue}
            colors={colors}
            onPress={() => router.push('/(app)/reglages/apparence')}
          />
          <LigneReglage libelle={t('settings.aiTitle')} colors={colors} onPress={() => router.push('/(app)/reglages/ia')} />
          <LigneReglage libelle={t('settings.tokensTitle')} colors={colors} onPress={() => router.push('/(app)/reglages/jetons')} />
          <LigneReglage
            libelle={t('admin.advancedSettings')}
            colors={colors}
            dernier
            onPress={() => router.push('/(app)/reglages/avance')}
          />
        </SectionReglages>

        <SectionReglages titre={t('admin.about')} colors={colors}>
          <LigneReglage libelle={t('admin.version')} valeur={appVersion()} colors={colors} />
          <LigneReglage libelle={t('admin.privacy')} colors={colors} onPress={() => void ouvrirLien(PRIVACY_URL, linkTexts)} />
          <LigneReglage
            libelle={t('admin.officialSite')}
            valeur={PUBLIC_WEB_HOST}
            colors={colors}
            onPress={() => void ouvrirLien(OFFICIAL_SITE_URL, linkTexts)}
          />
          <LigneReglage libelle={t('settings.reportBug')} colors={colors} dernier onPress={() => void signalerBug()} />
        </SectionReglages>

        <Text style={{ marginTop: 24, textAlign: 'center', fontSize: 11, color: colors.textMuted }}>
          {t('admin.copyright', { year: new Date().getFullYear() })}
        </Text>

        <Pressable
          accessibilityRole="button"
          disabled={signingOut}
          onPress={() => void signOut()}
          style={{
            marginTop: 36,
            minHeight: 48,
            borderWidth: 1,
            borderColor: colors.dangerText,
            borderRadius: 10,
            alignItems: 'center',
            justifyContent: 'center',
            opacity: signingOut ? 0.6 : 1,
          }}
        >
          <Text style={{ fontSize: 15, fontWeight: '600', color: colors.dangerText }}>{t('settings.logout')}</Text>
        </Pressable>
      </ScrollView>

      <ModalLayer visible={sheetOpen} animationType="slide" onRequestClose={() => setSheetOpen(false)}>
        <View style={{ flex: 1, justifyContent: 'flex-end' }}>
          <Pressable
            testID="edit-backdrop"
            accessibilityLabel={t('common.close')}
            onPress={() => setSheetOpen(false)}
            style={{ position: 'absolute', top: 0, left: 0, right: 0, bottom: 0 }}
          />
          <View
            ref={namePanel}
            testID="name-sheet"
            accessibilityViewIsModal
            {...dialogRole(t('settings.editProfile'))}
            style={{
              backgroundColor: colors.surface,
              borderTopLeftRadius: 20,
              borderTopRightRadius: 20,
              padding: 24,
              paddingBottom: insets.bottom + 24,
              gap: 10,
            }}
          >
            <Text style={{ fontSize: 13, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted }}>
              {t('settings.editProfile')}
            </Text>
            <Text style={{ fontSize: 11, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted, marginTop: 8 }}>
              {t('settings.name')}
            </Text>
            <TextInput
              value={draft}
              onChangeText={setDraft}
              autoFocus
              accessibilityLabel={t('a11y.fullName')}
              onSubmitEditing={() => void saveName()}
              style={{
                minHeight: 46,
                borderWidth: 1.5,
                borderColor: colors.brand,
                borderRadius: 10,
                paddingHorizontal: 14,
                fontSize: 15,
                color: colors.text,
              }}
            />
            <Pressable
              accessibilityRole="button"
              disabled={saving}
              onPress={() => void saveName()}
              style={{
                minHeight: 48,
                marginTop: 8,
                backgroundColor: colors.brand,
                borderRadius: 10,
                alignItems: 'center',
                justifyContent: 'center',
              }}
            >
              {saving ? (
                <ActivityIndicator size="small" color={colors.white} />
              ) : (
                <Text style={{ color: colors.white, fontSize: 15, fontWeight: '700' }}>{t('common.save')}</Text>
              )}
            </Pressable>
          </View>
        </View>
      </ModalLayer>
    </View>
  );
}
