// The stand-in's two starting worlds. "empty": the two accounts only; "demo": a lived-in workspace.
import { CardRec, ColumnType, Model, ProjectRec, UserRec, token } from './model';
import { hashPassword } from './passwords';

export type SeedName = 'demo' | 'empty';

export const DEMO_PASSWORD = 'orvel-demo';
/** Server administrator; membership enforced and up to date. */
export const ALICE = { email: 'alice@orvel.example', password: DEMO_PASSWORD, name: 'Alice Martin', role: 'admin' } as const;
/** Ordinary user; membership enforced and not up to date, so reserved features are refused. */
export const BOB = { email: 'bob@orvel.example', password: DEMO_PASSWORD, name: 'Bob Durand', role: 'user' } as const;
export const ACCOUNTS = { alice: ALICE, bob: BOB } as const;

/** Names of the demo seed's projects and organisations, for finding them through the API. */
export const DEMO = {
  alicePersonal: 'Personnel',
  bobPersonal: 'Perso de Bob',
  orgProject: 'Site web',
  /** Bob owns it and shares it with Alice; Bob's lapsed membership makes it read-only. */
  sharedReadOnly: 'Fête de quartier',
  org: 'Atelier Orvel',
  invitingOrg: 'Association du quartier',
  customColumn: 'Lectures',
} as const;

// A 2x2 PNG in the brand red, used as an image attachment and card cover.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGNYwMAARAwQCgAUDgKB1JS+sAAAAABJRU5ErkJggg==',
  'base64',
);

// A hash takes tens of milliseconds and every reset seeds the accounts again: each is hashed once a process.
const seededHashes = new Map<string, string>();
function seededHash(account: { email: string; password: string }): string {
  let hash = seededHashes.get(account.email);
  if (!hash) seededHashes.set(account.email, (hash = hashPassword(account.password)));
  return hash;
}

export function seed(m: Model, name: SeedName) {
  const alice = m.addUser({ ...ALICE, passwordHash: seededHash(ALICE), membership: { enforced: true, active: true } });
  const bob = m.addUser({ ...BOB, passwordHash: seededHash(BOB), membership: { enforced: true, active: false } });
  if (name === 'demo') seedDemo(m, alice, bob);
}

function seedDemo(m: Model, alice: UserRec, bob: UserRec) {
  const now = new Date(m.now());
  const day = (d: number) => new Date(now.getFullYear(), now.getMonth(), d, 12, 0, 0, 0).getTime();
  alice.prefs = { theme: 'system', useCommunityAi: 'true' };

  const col = (p: ProjectRec, type: ColumnType) => m.projectColumns(p.id).find((c) => c.type === type)!;
  const label = (p: ProjectRec, name: string, color: string) => {
    const l = { id: m.id('l'), project_id: p.id, name, color };
    m.labels.set(l.id, l);
    return l.id;
  };
  const card = (
    p: ProjectRec,
    type: ColumnType | string,
    title: string,
    by: UserRec,
    extra: Partial<Pick<CardRec, 'description' | 'due_date' | 'labelIds' | 'memberIds'>> = {},
  ) => {
    const column = m.projectColumns(p.id).find((c) => c.type === type || c.id === type)!;
    const c = m.addCard(column.id, { title, description: extra.description ?? null, due_date: extra.due_date ?? null }, by.id);
    c.labelIds = extra.labelIds ?? [];
    c.memberIds = extra.memberIds ?? [];
    return c;
  };
  const checklist = (c: CardRec, title: string, items: Array<[string, boolean]>) => {
    const cl = { id: m.id('cl'), card_id: c.id, title };
    m.checklists.set(cl.id, cl);
    for (const [text, done] of items) {
      const it = { id: m.id('it'), checklist_id: cl.id, text, is_done: (done ? 1 : 0) as 0 | 1 };
      m.items.set(it.id, it);
    }
    m.logActivity(c.id, c.memberIds[0] ?? alice.id, 'checklist_created', { title });
  };
  const comment = (c: CardRec, by: UserRec, content: string) => {
    const cm = { id: m.id('cm'), card_id: c.id, user_id: by.id, content, created_at: m.now() };
    m.comments.set(cm.id, cm);
    m.logActivity(c.id, by.id, 'comment_added');
  };

  // Alice's personal project: a card in every column, the archive and a custom column included.
  const perso = m.addProject({ name: DEMO.alicePersonal, description: 'Mes affaires à moi', ownerId: alice.id, personal: true });
  const lectures = m.addColumn(perso.id, 'custom', DEMO.customColumn);
  const lUrgent = label(perso, 'Urgent', '#e11d48');
  const lMaison = label(perso, 'Maison', '#16a34a');
  const lTravail = label(perso, 'Travail', '#2563eb');
  const lIdee = label(perso, 'Idée', '#f59e0b');
  card(perso, 'gtd_inbox', 'Appeler le plombier', alice, { labelIds: [lMaison], due_date: day(5) });
  card(perso, 'gtd_inbox', 'Réorganiser le garage', alice, { labelIds: [lIdee, lMaison] });
  card(perso, 'gtd_someday', 'Apprendre le piano', alice, { description: 'Trouver un professeur près de chez moi.' });
  const meeting = card(perso, 'gtd_next', "Préparer la réunion d'équipe", alice, {
    description: '## Objectif\n\nFaire le point sur le **trimestre**.\n\n- budget\n- planning',
    labelIds: [lTravail],
    due_date: day(20),
    memberIds: [alice.id],
  });
  checklist(meeting, 'Ordre du jour', [
    ['Réserver la salle', true],
    ['Envoyer les invitations', false],
    ['Préparer les chiffres', false],
  ]);
  comment(meeting, alice, 'Penser à inviter la compta.');
  meeting.stopwatch_started_at = m.now() - 25 * 60 * 1000;
  meeting.stopwatch_total = 3600;
  const agenda = { id: m.id('a'), card_id: meeting.id, filename: 'ordre-du-jour.txt', mime_type: 'text/plain', bytes: Buffer.from("1. Bilan\n2. Budget\n3. Questions\n"), created_at: m.now() };
  m.attachments.set(agenda.id, agenda);
  m.logActivity(meeting.id, alice.id, 'attachment_added', { filename: agenda.filename });
  const bill = card(perso, 'gtd_urgent', "Payer la facture d'électricité", alice, { labelIds: [lUrgent, lMaison], due_date: day(10) });
  const photo = { id: m.id('a'), card_id: bill.id, filename: 'facture.png', mime_type: 'image/png', bytes: PNG, created_at: m.now() };
  m.attachments.set(photo.id, photo);
  bill.cover_attachment_id = photo.id;
  card(perso, 'gtd_waiting', 'Réponse du notaire', alice, { due_date: day(26) });
  card(perso, 'gtd_done', 'Renouveler le passeport', alice, { labelIds: [lUrgent] });
  card(perso, lectures.id, 'Lire « Getting Things Done »', alice);
  card(perso, 'gtd_trash', 'Ancienne liste de courses', alice);

  // An organisation with Bob as member, and its project.
  const org = m.addOrg(DEMO.org, "L'équipe qui construit Orvel", alice.id);
  org.members.push({ userId: bob.id, role: 'member' });
  const site = m.addProject({ name: DEMO.orgProject, description: 'Refonte du site', ownerId: alice.id, orgId: org.id });
  const lDesign = label(site, 'Design', '#9333ea');
  const lBug = label(site, 'Bug', '#dc2626');
  const home = card(site, 'gtd_next', "Maquette de la page d'accueil", alice, { labelIds: [lDesign], memberIds: [alice.id, bob.id], due_date: day(14) });
  checklist(home, 'Étapes', [
    ['Croquis', true],
    ['Couleurs', true],
    ['Version mobile', false],
  ]);
  comment(home, bob, "J'ai ajouté une variante sombre.");
  comment(home, alice, 'Super, merci !');
  const menu = card(site, 'gtd_urgent', 'Menu cassé sur mobile', bob, { labelIds: [lBug], memberIds: [alice.id], due_date: day(8) });
  card(site, 'gtd_inbox', 'Choisir un hébergeur', bob);
  card(site, 'gtd_done', 'Acheter le nom de domaine', alice);

  // Bob's projects: a personal one, and one shared with Alice that his lapsed membership freezes.
  const bobPerso = m.addProject({ name: DEMO.bobPersonal, ownerId: bob.id, personal: true });
  card(bobPerso, 'gtd_inbox', 'Réparer le vélo', bob);
  const fete = m.addProject({ name: DEMO.sharedReadOnly, description: 'Organisation de la fête', ownerId: bob.id });
  fete.members.push({ userId: alice.id, role: 'editor' });
  const lFete = label(fete, 'Logistique', '#0891b2');
  card(fete, 'gtd_inbox', 'Louer les tables', bob, { labelIds: [lFete], due_date: day(18) });
  card(fete, 'gtd_waiting', 'Autorisation de la mairie', bob);

  // An invitation for Alice into Bob's association.
  const asso = m.addOrg(DEMO.invitingOrg, 'Les voisins', bob.id);
  const inv = { token: token('inv'), org_id: asso.id, email: alice.email, memberRole: 'member' as const, invited_by: bob.id, created_at: m.now() };
  m.invitations.set(inv.token, inv);

  // Alice's notifications: every type, one read, one archived.
  const ago = (min: number) => m.now() - min * 60 * 1000;
  const n = (extra: Parameters<Model['notify']>[0]) => m.notify(extra);
  n({ user_id: alice.id, type: 'org_invitation', title: `Invitation : ${asso.name}`, body: `${bob.name} vous invite à rejoindre « ${asso.name} ».`, url: inv.token, created_at: ago(5) });
  n({ user_id: alice.id, type: 'card_commented', card_title: home.title, card_id: home.id, project_id: site.id, body: "J'ai ajouté une variante sombre.", created_at: ago(30) });
  n({ user_id: alice.id, type: 'card_member_added', card_title: menu.title, card_id: menu.id, project_id: site.id, created_at: ago(90) });
  n({ user_id: alice.id, type: 'card_due_soon', card_title: bill.title, card_id: bill.id, project_id: perso.id, created_at: ago(180) });
  n({ user_id: alice.id, type: 'card_moved', card_title: home.title, card_id: home.id, project_id: site.id, body: '→ Next', created_at: ago(240) }).is_read = 1;
  n({ user_id: alice.id, type: 'inbox_message', title: 'Nouveau message du formulaire de contact', body: 'Bonjour, pouvez-vous me rappeler ?', url: 'https://orvel.example/contact', project_id: perso.id, created_at: ago(300) });
  n({ user_id: alice.id, type: 'card_due_soon', card_title: 'Ancienne échéance', project_id: perso.id, created_at: ago(2000) }).dismissed = true;
  n({ user_id: bob.id, type: 'card_member_added', card_title: home.title, card_id: home.id, project_id: site.id, created_at: ago(60) });
  n({ user_id: bob.id, type: 'inbox_message', title: 'Rappel', body: 'Renouveler la cotisation', created_at: ago(120) });
}
