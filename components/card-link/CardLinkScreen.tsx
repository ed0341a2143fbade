// A card link: makes the card's project current and hands the card to the board, or remembers
// it across the sign-in when nobody is signed in. The route never stays on screen.
import { useEffect } from 'react';
import { ActivityIndicator, View } from 'react-native';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { cardLinkId } from '../../lib/cards/links';
import { useProjectStore } from '../../stores/project';
import { openLinkedCard } from '../../queries/cardDetail';
import { useApi } from '../../queries/session';
import { useSignedIn } from '../../queries/session';

export default function CardLinkScreen() {
  const router = useRouter();
  const params = useLocalSearchParams<{ id: string | string[] }>();
  const id = cardLinkId(params.id);
  const signedIn = useSignedIn();
  const api = useApi();

  useEffect(() => {
    let alive = true;
    if (!id) {
      router.replace('/(app)/(tabs)/tasks');
    } else if (signedIn) {
      void openLinkedCard(api, id).then(() => {
        if (alive) router.replace('/(app)/(tabs)/tasks');
      });
    } else {
      useProjectStore.getState().setDeepLinkCard(id);
      router.replace('/(auth)/login');
    }
    return () => {
      alive = false;
    };
  }, [id, signedIn, api, router]);

  return (
    <View style={{ flex: 1, backgroundColor: '#A00000', alignItems: 'center', justifyContent: 'center' }} testID="card-link">
      <ActivityIndicator size="large" color="#fff" />
    </View>
  );
}

export { CardLinkScreen };
