// The language page: one radio row per interface language.
import { useEffect, useState } from 'react';
import { Text } from 'react-native';
import { useTranslation } from 'react-i18next';
import CheckMark from '../../../components/CheckMark';
import EcranReglage from '../../../components/EcranReglage';
import LigneReglage from '../../../components/LigneReglage';
import SectionReglages from '../../../components/SectionReglages';
import { LANGUAGES } from '../../../i18n';
import { useSavePrefs } from '../../../queries/prefs';
import { useAuthStore } from '../../../stores/auth';
import { chooseLanguage } from '../../../session/languageChoice';
import { baseLanguage } from '../../../lib/settingsRules';
import { useColors } from '../../../session/theme';

export default function ReglageLangue() {
  const { t, i18n } = useTranslation();
  const colors = useColors();
  const signedIn = useAuthStore((s) => !!s.serverUrl && !!s.token);
  const savePrefs = useSavePrefs();
  const [selected, setSelected] = useState(() => baseLanguage(i18n.language));
  // A save the account did not keep puts the interface back, and the check mark with it.
  useEffect(() => setSelected(baseLanguage(i18n.language)), [i18n.language]);

  const choose = (code: string) => {
    setSelected(code);
    chooseLanguage(code, signedIn ? savePrefs : null).catch(() => {
      // A failed local write stops the steps; the interface already shows the choice.
    });
  };

  return (
    <EcranReglage titre={t('settings.language')}>
      <SectionReglages titre={t('settings.language')} colors={colors}>
        {LANGUAGES.map((l, i) => (
          <LigneReglage
            key={l.code}
            libelle={`${l.flag}  ${l.label}`}
            colors={colors}
            selectionne={selected === l.code}
            dernier={i === LANGUAGES.length - 1}
            onPress={() => choose(l.code)}
            accessoire={selected === l.code ? <CheckMark colors={colors} /> : undefined}
          />
        ))}
      </SectionReglages>
      <Text style={{ marginTop: 16, fontSize: 12, lineHeight: 18, color: colors.textMuted }}>{t('settings.languageNote')}</Text>
    </EcranReglage>
  );
}
