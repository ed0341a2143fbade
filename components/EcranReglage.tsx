// The frame of a settings page: a header with the back button and the title, over a scrolling body.
import type { ReactNode } from 'react';
import { Pressable, ScrollView, Text, View } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import { useRouter } from 'expo-router';
import { useColors } from '../session/theme';

interface Props {
  titre: string;
  children?: ReactNode;
}

/** Goes back, or to the start route when the page was opened straight by its address. */
export function useRetour(): () => void {
  const router = useRouter();
  return () => {
    if (router.canGoBack()) router.back();
    else router.replace('/');
  };
}

export default function EcranReglage({ titre, children }: Props) {
  const colors = useColors();
  const insets = useSafeAreaInsets();
  const { t } = useTranslation();
  const retour = useRetour();
  return (
    <View style={{ flex: 1, backgroundColor: colors.bg }}>
      <View
        style={{
          flexDirection: 'row',
          alignItems: 'center',
          gap: 12,
          paddingHorizontal: 24,
          paddingBottom: 16,
          paddingTop: insets.top + 12,
          borderBottomWidth: 1,
          borderBottomColor: colors.border,
        }}
      >
        <Pressable
          onPress={retour}
          accessibilityRole="button"
          accessibilityLabel={t('a11y.back', 'Back')}
          hitSlop={8}
          style={{ width: 28, height: 28, alignItems: 'center', justifyContent: 'center' }}
        >
          <Feather name="arrow-left" size={22} color={colors.text} />
        </Pressable>
        <Text
          accessibilityRole="header"
          style={{ flex: 1, fontSize: 22, fontWeight: '800', color: colors.text, letterSpacing: -0.5 }}
        >
          {titre}
        </Text>
      </View>
      <ScrollView
        style={{ flex: 1 }}
        keyboardShouldPersistTaps="handled"
        automaticallyAdjustKeyboardInsets
        contentContainerStyle={{ paddingHorizontal: 24, paddingTop: 4, paddingBottom: insets.bottom + 40 }}
      >
        {children}
      </ScrollView>
    </View>
  );
}
