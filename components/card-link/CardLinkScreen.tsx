// A card link: makes the card's project current and hands the card to the board, or remembers
// it across the sign-in when nobody is signed in. The route never stays on screen.
import { useEffect } from 'react';
import { ActivityIndicator, View } from 'react-native';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { makeApi } from '../../lib/api';
import { cardEndpoints, paths, type Project } from '../../lib/records';
import { cardLinkId } from '../../lib/cards/links';
import { useAuthStore } from '../../stores/auth';
import { useProjectStore, type OwnerType } from '../../stores/project';

/** Opens the linked card's project and marks the card pending; any failure leaves both as they were. */
export async function openLinkedCard(serverUrl: string, token: string, cardId: string): Promise<boolean> {
  const api = makeApi(serverUrl, token);
  try {
    const card = await cardEndpoints(api).card(cardId, { silent: true });
    if (!card || typeof card.project_id !== 'string') return false;
    const project = await api<Project>('GET', paths.project(card.project_id), undefined, { silent: true });
    if (!project || typeof project.id !== 'string') return false;
    const store = useProjectStore.getState();
    store.setCurrentProject(project.id, project.name, project.owner_type as OwnerType, project.owner_id);
    store.setPendingCard(cardId);
    return true;
  } catch {
    return false;
  }
}

export default function CardLinkScreen() {
  const router = useRouter();
  const params = useLocalSearchParams<{ id: string | string[] }>();
  const id = cardLinkId(params.id);
  const token = useAuthStore((s) => s.token);
  const serverUrl = useAuthStore((s) => s.serverUrl);

  useEffect(() => {
    let alive = true;
    if (!id) {
      router.replace('/(app)/(tabs)/tasks');
    } else if (token && serverUrl) {
      void openLinkedCard(serverUrl, token, id).then(() => {
        if (alive) router.replace('/(app)/(tabs)/tasks');
      });
    } else {
      useProjectStore.getState().setDeepLinkCard(id);
      router.replace('/(auth)/login');
    }
    return () => {
      alive = false;
    };
  }, [id, token, serverUrl, router]);

  return (
    <View style={{ flex: 1, backgroundColor: '#A00000', alignItems: 'center', justifyContent: 'center' }} testID="card-link">
      <ActivityIndicator size="large" color="#fff" />
    </View>
  );
}

export { CardLinkScreen };
