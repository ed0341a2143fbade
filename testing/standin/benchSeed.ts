// A large world for the cards benchmark: cards over three projects of one owner, each with labels
// and a due date, the due dates spread over three months from the current one.
import type { Model, ProjectRec } from './model';

const LABELS: Array<[string, string]> = [
  ['Alpha', '#ef4444'],
  ['Beta', '#3b82f6'],
  ['Gamma', '#22c55e'],
];
const WORDS = ['budget', 'planning', 'design', 'review', 'client', 'release', 'docs', 'meeting', 'invoice', 'travel'];

/** Adds `total` cards over three new projects of the user; returns the projects. */
export function seedCardsBench(m: Model, ownerId: string, total: number, name = `Bench ${total}`): ProjectRec[] {
  const now = new Date(m.now());
  const projects = [1, 2, 3].map((n) => m.addProject({ name: `${name} ${n}`, ownerId }));
  const perProject = projects.map((p) => {
    const columns = m.projectColumns(p.id).filter((c) => c.type !== 'gtd_trash');
    const labels = LABELS.map(([label, color]) => {
      const l = { id: m.id('l'), project_id: p.id, name: label, color };
      m.labels.set(l.id, l);
      return l.id;
    });
    return { columns, labels };
  });
  for (let i = 0; i < total; i++) {
    const { columns, labels } = perProject[i % 3];
    const column = columns[Math.floor(i / 3) % columns.length];
    const offset = (i * 7) % 90;
    const due = new Date(now.getFullYear(), now.getMonth(), 1 + offset, 12, 0, 0, 0).getTime();
    const card = m.addCard(
      column.id,
      { title: `Card ${i + 1} ${WORDS[i % WORDS.length]}`, description: `About ${WORDS[(i * 3) % WORDS.length]} and ${WORDS[(i * 7) % WORDS.length]}`, due_date: due },
      ownerId,
    );
    card.labelIds = [labels[i % 3], labels[(i + 1) % 3]];
  }
  return projects;
}
