// The advanced page: review the onboarding, reset this device's data, delete the account.
import { useState } from 'react';
import { Text, TextInput, View } from 'react-native';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import AsyncStorage from '@react-native-async-storage/async-storage';
import BusyButton from '../../../components/BusyButton';
import EcranReglage from '../../../components/EcranReglage';
import LigneReglage from '../../../components/LigneReglage';
import SectionReglages from '../../../components/SectionReglages';
import { confirmAsync, notify } from '../../../lib/dialogs';
import { resetOnboarding } from '../../../lib/onboarding';
import { endSession } from '../../../session/endSession';
import { useColors } from '../../../session/theme';
import { useProfileWrites } from '../../../queries/profile';
import { logout } from '../../../stores/auth';
import { usePrefsStore } from '../../../stores/prefs';
import { isMade } from '../../../queries/write';

export default function ReglageAvance() {
  const { t } = useTranslation();
  const router = useRouter();
  const colors = useColors();
  const profile = useProfileWrites();
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');

  function reviewOnboarding() {
    void resetOnboarding();
    router.replace('/onboarding');
  }

  async function resetData() {
    const yes = await confirmAsync(t('admin.resetConfirmTitle'), t('admin.resetConfirmMsg'), {
      confirmLabel: t('admin.resetData'),
    });
    if (!yes) return;
    try {
      await AsyncStorage.clear();
    } catch (err) {
      notify(t('admin.error'), err instanceof Error ? err.message : String(err));
      return;
    }
    usePrefsStore.getState().reset();
    logout();
    router.replace('/(auth)/login');
  }

  function toggleDeletion() {
    setPassword('');
    setError('');
    setOpen((o) => !o);
  }

  async function deleteAccount() {
    if (running) return;
    const yes = await confirmAsync(t('settings.deleteAccountTitle'), t('settings.deleteAccountConfirm'), {
      confirmLabel: t('settings.deleteAccount'),
    });
    if (!yes) return;
    setError('');
    setRunning(true);
    try {
      const r = await profile.deleteAccount(password, setError);
      if (!isMade(r)) return;
      await endSession();
      router.replace('/(auth)/login');
    } finally {
      setRunning(false);
    }
  }

  return (
    <EcranReglage titre={t('admin.advancedSettings')}>
      <SectionReglages titre={t('admin.dangerZone')} colors={colors}>
        <LigneReglage
          libelle={t('settings.reviewOnboarding')}
          description={t('settings.reviewOnboardingDesc')}
          colors={colors}
          onPress={reviewOnboarding}
        />
        <LigneReglage
          libelle={t('admin.resetData')}
          description={t('admin.resetDesc')}
          colors={colors}
          destructive
          onPress={() => void resetData()}
        />
        <LigneReglage
          libelle={t('settings.deleteAccount')}
          description={t('settings.deleteAccountDesc')}
          colors={colors}
          destructive
          dernier
          onPress={toggleDeletion}
        />
      </SectionReglages>

      {open ? (
        <View testID="deletion-block" style={{ marginTop: 24, gap: 8 }}>
          <Text style={{ fontSize: 13, lineHeight: 19, color: colors.dangerText }}>{t('settings.deleteAccountWarning')}</Text>
          <Text style={{ fontSize: 11, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted, marginTop: 8 }}>
            {t('settings.currentPassword')}
          </Text>
          <TextInput
            value={password}
            onChangeText={setPassword}
            secureTextEntry
            autoCapitalize="none"
            autoFocus
            accessibilityLabel={t('a11y.currentPassword')}
            style={{
              minHeight: 46,
              backgroundColor: colors.surface,
              borderWidth: 1,
              borderColor: colors.border,
              borderRadius: 10,
              paddingHorizontal: 14,
              fontSize: 15,
              color: colors.text,
            }}
          />
          {error ? <Text style={{ fontSize: 13, color: colors.dangerText }}>{error}</Text> : null}
          <BusyButton label={t('settings.deleteAccount')} color={colors.danger} textColor={colors.white} busy={running} onPress={() => void deleteAccount()} marginTop={8} />
        </View>
      ) : null}
    </EcranReglage>
  );
}
