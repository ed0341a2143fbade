// A large world for the projects benchmark: projects spread over organisations, personal and
// shared ones, and many notifications of every type for one user.
import type { Model } from './model';

const TYPES = ['card_commented', 'card_member_added', 'card_due_soon', 'card_moved', 'inbox_message'];

/** Adds the organisations (owned by the user), the projects and the notifications. */
export function seedProjectsBench(m: Model, userId: string, sizes: { notifications: number; projects: number; organisations: number }) {
  const orgs = Array.from({ length: sizes.organisations }, (_, i) => m.addOrg(`Organisation ${i + 1}`, `Équipe ${i + 1}`, userId));
  const projects = [];
  for (let i = 0; i < sizes.projects; i++) {
    // Half of them in the organisations, a run of projects per organisation; the rest personal.
    const org = i % 2 === 0 && orgs.length ? orgs[Math.floor(i / 2) % orgs.length] : null;
    projects.push(m.addProject({ name: `Projet ${i + 1}`, description: `Description du projet ${i + 1}`, ownerId: userId, orgId: org?.id, personal: !org && i === 1 }));
  }
  const now = m.now();
  for (let i = 0; i < sizes.notifications; i++) {
    const type = TYPES[i % TYPES.length];
    const p = projects[i % projects.length];
    m.notify({
      user_id: userId,
      type,
      ...(type === 'inbox_message' ? { title: `Message ${i + 1}`, url: 'https://orvel.example/m/' + i } : { card_title: `Carte ${i + 1}` }),
      body: `Détail de la notification ${i + 1}`,
      project_id: p?.id,
      created_at: now - i * 7 * 60 * 1000,
    }).is_read = i % 3 === 0 ? 1 : 0;
  }
  return { orgs, projects };
}
