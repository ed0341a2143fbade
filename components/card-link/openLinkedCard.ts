// Opening a linked card: shared by the card-link route and the deep-link handler.
import { makeApi } from '../../lib/api';
import { cardEndpoints, paths, type Project } from '../../lib/records';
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
