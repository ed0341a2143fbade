// The theme page: light, dark or the system's scheme, applied at once.
import { Text } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { useTranslation } from 'react-i18next';
import EcranReglage from '../../../components/EcranReglage';
import LigneReglage from '../../../components/LigneReglage';
import SectionReglages from '../../../components/SectionReglages';
import CheckMark from '../../../components/CheckMark';
import { type ThemeMode } from '../../../lib/theme';
import { useColors, useThemeMode } from '../../../session/theme';
import { useSavePrefs } from '../../../queries/prefs';
import { useAuthStore } from '../../../stores/auth';

const CHOICES: ReadonlyArray<{ value: ThemeMode; key: string; icon: 'sun' | 'moon' | 'smartphone' }> = [
  { value: 'light', key: 'settings.themeLight', icon: 'sun' },
  { value: 'dark', key: 'settings.themeDark', icon: 'moon' },
  { value: 'system', key: 'settings.themeSystem', icon: 'smartphone' },
];

export default function ReglageApparence() {
  const { t } = useTranslation();
  const colors = useColors();
  const mode = useThemeMode();
  // A page reached without a session changes nothing.
  const signedIn = useAuthStore((s) => !!s.token);
  const savePrefs = useSavePrefs();

  const choose = (value: ThemeMode) => {
    // The copy takes the choice at once, so the whole interface switches before the server answers.
    if (signedIn) void savePrefs({ theme: value });
  };

  return (
    <EcranReglage titre={t('settings.theme')}>
      <SectionReglages titre={t('settings.theme')} colors={colors}>
        {CHOICES.map((c, i) => (
          <LigneReglage
            key={c.value}
            libelle={t(c.key)}
            colors={colors}
            selectionne={mode === c.value}
            dernier={i === CHOICES.length - 1}
            onPress={() => choose(c.value)}
            accessoire={
              mode === c.value ? <CheckMark colors={colors} /> : <Feather name={c.icon} size={16} color={colors.textDim} />
            }
          />
        ))}
      </SectionReglages>
      <Text style={{ marginTop: 16, fontSize: 12, lineHeight: 18, color: colors.textMuted }}>{t('settings.themeNote')}</Text>
    </EcranReglage>
  );
}
