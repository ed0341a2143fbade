// The personal AI page: the user's own provider, and the server's community AI below it.
import { View } from 'react-native';
import { useTranslation } from 'react-i18next';
import AiConfigSection from '../../../components/ai/AiConfigSection';
import CommunityAiSection from '../../../components/ai/CommunityAiSection';
import EcranReglage from '../../../components/EcranReglage';
import { useSavePrefs } from '../../../queries/prefs';
import { useSessionKey } from '../../../queries/session';
import { useCotisation } from '../../../session/cotisation';
import { useColors } from '../../../session/theme';
import { useCotisationAuFocus } from '../../../session/useCotisationAuFocus';
import { usePrefsStore } from '../../../stores/prefs';

export default function ReglageIa() {
  const c = useColors();
  const { t } = useTranslation();
  useCotisationAuFocus();
  const { peutUtiliser } = useCotisation();
  const [serverUrl, userId] = useSessionKey();
  const community = usePrefsStore((s) => s.prefs.useCommunityAi) === 'true';
  const savePrefs = useSavePrefs();

  const toggleCommunity = (next: boolean) => {
    if (!serverUrl) return;
    void savePrefs({ useCommunityAi: next ? 'true' : 'false' });
  };

  return (
    <EcranReglage titre={t('settings.aiTitle')}>
      <View style={{ marginTop: 20 }}>
        <AiConfigSection owner={{ kind: 'user', id: userId ?? '' }} titleKey="titleUser" subtitleKey="subtitleUser" toujoursDeploye />
      </View>
      {peutUtiliser && (
        <>
          <View style={{ height: 1, backgroundColor: c.divider, marginTop: 24 }} />
          <View style={{ marginTop: 20 }}>
            <CommunityAiSection enabled={community} onToggle={toggleCommunity} />
          </View>
        </>
      )}
    </EcranReglage>
  );
}
