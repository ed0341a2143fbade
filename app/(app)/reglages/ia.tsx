// The personal AI page: the user's own provider, and the server's community AI below it.
import { useMemo } from 'react';
import { View } from 'react-native';
import { useTranslation } from 'react-i18next';
import AiConfigSection from '../../../components/ai/AiConfigSection';
import CommunityAiSection from '../../../components/ai/CommunityAiSection';
import EcranReglage from '../../../components/EcranReglage';
import { makeApi } from '../../../lib/api';
import { useCotisation } from '../../../session/cotisation';
import { paths } from '../../../lib/records';
import { useColors } from '../../../session/theme';
import { useCotisationAuFocus } from '../../../session/useCotisationAuFocus';
import { useAuthStore } from '../../../stores/auth';
import { usePrefsStore } from '../../../stores/prefs';

export default function ReglageIa() {
  const c = useColors();
  const { t } = useTranslation();
  useCotisationAuFocus();
  const { peutUtiliser } = useCotisation();
  const serverUrl = useAuthStore((s) => s.serverUrl) ?? '';
  const token = useAuthStore((s) => s.token);
  const community = usePrefsStore((s) => s.prefs.useCommunityAi) === 'true';
  const api = useMemo(() => makeApi(serverUrl, token), [serverUrl, token]);

  const toggleCommunity = (next: boolean) => {
    const { serverUrl: s, token: tk } = useAuthStore.getState();
    if (!s || !tk) return;
    void usePrefsStore.getState().save(s, tk, { useCommunityAi: next ? 'true' : 'false' });
  };

  return (
    <EcranReglage titre={t('settings.aiTitle')}>
      <View style={{ marginTop: 20 }}>
        <AiConfigSection api={api} configPath={paths.myAiConfig()} titleKey="titleUser" subtitleKey="subtitleUser" toujoursDeploye />
      </View>
      {peutUtiliser && (
        <>
          <View style={{ height: 1, backgroundColor: c.divider, marginTop: 24 }} />
          <View style={{ marginTop: 20 }}>
            <CommunityAiSection api={api} enabled={community} onToggle={toggleCommunity} />
          </View>
        </>
      )}
    </EcranReglage>
  );
}
