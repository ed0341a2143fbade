// The security page: the password change, and the single-sign-on account's own page.
import { useRef, useState } from 'react';
import { Text, TextInput, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import BusyButton from '../../../components/BusyButton';
import EcranReglage from '../../../components/EcranReglage';
import LigneReglage from '../../../components/LigneReglage';
import SectionReglages from '../../../components/SectionReglages';
import { notify } from '../../../lib/dialogs';
import { enterMovesTo, enterSubmits } from '../../../lib/formKeys';
import { ouvrirLien } from '../../../lib/links';
import { passwordProblem, SSO_HOST, SSO_PROFILE_URL } from '../../../lib/settingsRules';
import { useColors } from '../../../session/theme';
import { useProfileWrites } from '../../../queries/profile';

export default function ReglageSecurite() {
  const { t } = useTranslation();
  const colors = useColors();
  const profile = useProfileWrites();
  const [current, setCurrentState] = useState('');
  const [next, setNextState] = useState('');
  // The fields as typed, for a change that ends after more typing.
  const typed = useRef({ current: '', next: '' });
  const setCurrent = (text: string) => {
    typed.current.current = text;
    setCurrentState(text);
  };
  const setNext = (text: string) => {
    typed.current.next = text;
    setNextState(text);
  };
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const runningRef = useRef(false);
  const nextField = useRef<TextInput>(null);

  const field = {
    minHeight: 46,
    backgroundColor: colors.surface,
    borderWidth: 1,
    borderColor: colors.border,
    borderRadius: 10,
    paddingHorizontal: 14,
    fontSize: 15,
    color: colors.text,
  } as const;
  const label = { fontSize: 11, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted, marginTop: 14, marginBottom: 6 } as const;

  async function confirm() {
    if (runningRef.current) return;
    setError('');
    const problem = passwordProblem(current, next);
    if (problem) {
      setError(t(problem));
      return;
    }
    runningRef.current = true;
    setRunning(true);
    const sent = { current, next };
    try {
      // No read shows a password: one whose answer never came is said to be unconfirmed, the fields kept.
      const { outcome } = await profile.changePassword(current, next, {
        holds: () => typed.current.current === sent.current && typed.current.next === sent.next,
        close: () => {
          setCurrent('');
          setNext('');
        },
        onRefusal: setError,
        keepsSaid: true,
      });
      if (outcome === 'done') notify(t('common.success'), t('settings.passwordSuccess'));
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  }

  return (
    <EcranReglage titre={t('settings.security')}>
      <View style={{ marginTop: 28 }}>
        <Text style={{ fontSize: 11, fontWeight: '700', letterSpacing: 1.5, color: colors.textMuted }}>
          {t('settings.changePasswordTitle').toUpperCase()}
        </Text>
        <Text style={label}>{t('settings.currentPassword')}</Text>
        <TextInput
          value={current}
          onChangeText={setCurrent}
          secureTextEntry
          autoCapitalize="none"
          accessibilityLabel={t('a11y.currentPassword')}
          {...enterMovesTo(nextField)}
          style={field}
        />
        <Text style={label}>{t('settings.newPassword')}</Text>
        <TextInput
          ref={nextField}
          value={next}
          onChangeText={setNext}
          secureTextEntry
          autoCapitalize="none"
          accessibilityLabel={t('a11y.newPassword')}
          {...enterSubmits(() => void confirm())}
          style={field}
        />
        <Text style={{ fontSize: 12, color: colors.textMuted, marginTop: 6 }}>{t('settings.minChars')}</Text>
        {error ? (
          <Text accessibilityLiveRegion="polite" aria-live="polite" style={{ fontSize: 13, color: colors.dangerText, marginTop: 10 }}>
            {error}
          </Text>
        ) : null}
        <BusyButton label={t('common.confirm')} color={colors.brand} textColor={colors.white} busy={running} onPress={() => void confirm()} marginTop={16} />
      </View>

      <SectionReglages titre={t('settings.ssoAccount')} colors={colors}>
        <LigneReglage
          libelle={t('admin.manageAccount')}
          valeur={SSO_HOST}
          colors={colors}
          dernier
          onPress={() =>
            void ouvrirLien(SSO_PROFILE_URL, {
              titre: t('common.linkFailedTitle'),
              explication: t('common.linkFailedBody'),
              copier: t('common.copy'),
              fermer: t('common.close'),
            })
          }
        />
      </SectionReglages>
      <Text style={{ marginTop: 10, fontSize: 12, color: colors.textMuted }}>{t('settings.ssoAccountNote')}</Text>
    </EcranReglage>
  );
}
