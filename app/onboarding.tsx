import { Pressable, Text } from 'react-native';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import EcranProvisoire from '../components/EcranProvisoire';
import { markOnboardingDone } from '../lib/onboarding';
import { useColors } from '../lib/theme';

export default function OnboardingScreen() {
  const router = useRouter();
  const { t } = useTranslation();
  const colors = useColors();
  return (
    <EcranProvisoire titreKey="onboarding.orvel.title" titre="Orvel">
      <Pressable
        accessibilityRole="button"
        onPress={async () => {
          await markOnboardingDone();
          router.replace('/(auth)/login');
        }}
        style={{ marginTop: 24, alignSelf: 'flex-start', backgroundColor: colors.brand, borderRadius: 12, paddingHorizontal: 20, paddingVertical: 12 }}
      >
        <Text style={{ color: colors.white, fontWeight: '700' }}>{t('onboarding.start', 'Start')}</Text>
      </Pressable>
    </EcranProvisoire>
  );
}
