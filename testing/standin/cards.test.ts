// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DEMO } from './seed';
import { ALICE, BOB, as, control, send, useStandin } from './testkit';

const s = useStandin('demo');

async function board() {
  const alice = await as(s.url, ALICE);
  const projects = (await alice.call('GET', '/api/projects')).json as any[];
  const perso = projects.find((p) => p.name === DEMO.alicePersonal);
  const col = (type: string) => perso.columns.find((c: any) => c.type === type);
  const created = await alice.call('POST', `/api/columns/${col('gtd_inbox').id}/cards`, { title: ' Nouvelle carte ' });
  return { alice, perso, col, card: created.json };
}

const LIST_FIELDS = ['id', 'title', 'description', 'column_id', 'due_date', 'labels', 'members', 'cover_attachment_id', 'stopwatch_started_at', 'stopwatch_total', 'checklist_total', 'checklist_done', 'comment_count', 'created_at'];

describe('card records', () => {
  it('lists cards in every demo column, in list form', async () => {
    const { alice, perso } = await board();
    for (const c of perso.columns) {
      const cards = (await alice.call('GET', `/api/columns/${c.id}/cards`)).json;
      expect([c.type, cards.length > 0]).toEqual([c.type, true]);
      for (const card of cards) expect(Object.keys(card)).toEqual(expect.arrayContaining(LIST_FIELDS));
    }
  });

  it('shows the demo meeting card with its counts, stopwatch, checklist, attachment and labels', async () => {
    const { alice, col } = await board();
    const list = (await alice.call('GET', `/api/columns/${col('gtd_next').id}/cards`)).json;
    const meeting = list.find((c: any) => c.checklist_total > 0);
    expect(meeting).toMatchObject({ checklist_total: 3, checklist_done: 1, comment_count: 1, stopwatch_total: 3600, stopwatch_started_at: expect.any(Number), labels: [{ name: 'Travail' }] });
    const due = new Date(meeting.due_date);
    expect([due.getMonth(), due.getHours()]).toEqual([new Date().getMonth(), 12]);
    const detail = (await alice.call('GET', `/api/cards/${meeting.id}`)).json;
    expect(detail.checklists[0]).toMatchObject({ title: 'Ordre du jour', items: [{ text: 'Réserver la salle', is_done: 1 }, { is_done: 0 }, { is_done: 0 }] });
    expect(detail.attachments).toEqual([{ id: expect.any(String), filename: 'ordre-du-jour.txt', mime_type: 'text/plain', size: 32, created_at: expect.any(Number) }]);
    expect(detail.project_id).toBeTruthy();
  });

  it('creates a card in detail form with empty lists', async () => {
    const { card, perso, col } = await board();
    expect(card).toMatchObject({ title: 'Nouvelle carte', description: null, column_id: col('gtd_inbox').id, project_id: perso.id, labels: [], members: [], checklists: [], attachments: [], due_date: null, stopwatch_started_at: null, stopwatch_total: 0 });
  });

  it.each([
    ['title', { title: '  Autre  ' }, { title: 'Autre' }, 'title_changed'],
    ['description', { description: '# Hello  ' }, { description: '# Hello' }, 'description_changed'],
    ['due date', { due_date: 1_800_000_000_000 }, { due_date: 1_800_000_000_000 }, 'due_date_changed'],
    ['due date removed', { due_date: null }, { due_date: null }, null],
    ['move', { column_id: 'next' }, { column_id: 'next' }, 'card_moved'],
  ])('PATCH %s answers the whole card and logs the change', async (_n, patch: any, expected: any, activity) => {
    const { alice, card, col } = await board();
    if (patch.column_id) patch.column_id = expected.column_id = col('gtd_next').id;
    const r = await alice.call('PATCH', `/api/cards/${card.id}`, patch);
    expect(r.status).toBe(200);
    expect(r.json).toMatchObject({ ...expected, id: card.id, checklists: [], labels: [] });
    const types = (await alice.call('GET', `/api/cards/${card.id}/activities`)).json.map((a: any) => a.type);
    expect(types).toEqual(activity ? [activity, 'card_created'] : ['card_created']);
  });

  it.each([
    ['an empty title', { title: ' ' }],
    ['a due date as text', { due_date: 'demain' }],
    ['a column of another project', { column_id: 'foreign' }],
    ['a cover that is not its attachment', { cover_attachment_id: 'a-nope' }],
  ])('PATCH refuses %s with 400', async (_n, patch: any) => {
    const { alice, card } = await board();
    if (patch.column_id) {
      const other = (await alice.call('GET', '/api/projects')).json.find((p: any) => p.name === DEMO.orgProject);
      patch.column_id = other.columns[0].id;
    }
    const r = await alice.call('PATCH', `/api/cards/${card.id}`, patch);
    expect(r.status).toBe(400);
    expect(r.text.length).toBeGreaterThan(0);
  });

  it('deletes a card with everything on it', async () => {
    const { alice, card } = await board();
    await alice.call('POST', `/api/cards/${card.id}/comments`, { content: 'x' });
    expect((await alice.call('DELETE', `/api/cards/${card.id}`)).json).toEqual({ ok: true });
    expect((await alice.call('GET', `/api/cards/${card.id}`)).status).toBe(404);
    expect((await alice.call('GET', `/api/cards/${card.id}/comments`)).status).toBe(404);
  });
});

describe('search and quick capture', () => {
  it.each([
    ['an empty query lists every card outside the archive', '', (hits: any[]) => expect(hits.length).toBe(9)],
    ['a query matches titles without regard to case', 'PLOMBIER', (hits: any[]) => expect(hits.map((h) => h.title)).toEqual(['Appeler le plombier'])],
    ['a query matches descriptions', 'professeur', (hits: any[]) => expect(hits[0]).toEqual({ id: expect.any(String), title: 'Apprendre le piano', column_name: 'Someday', column_id: expect.any(String) })],
    ['archived cards are not found', 'courses', (hits: any[]) => expect(hits).toEqual([])],
  ])('%s', async (_n, q, check) => {
    const { alice, perso } = await board();
    const r = await alice.call('GET', `/api/cards/search?project_id=${perso.id}&q=${encodeURIComponent(q)}`);
    expect(r.status).toBe(200);
    check(r.json);
  });

  it('quick capture files into the inbox, with an optional description', async () => {
    const { alice, perso, col } = await board();
    const r = await alice.call('POST', '/api/cards/quick-capture', { project_id: perso.id, title: 'Lien partagé', description: 'https://example.org' });
    expect(r.json).toMatchObject({ column_id: col('gtd_inbox').id, title: 'Lien partagé', description: 'https://example.org' });
    expect((await alice.call('POST', '/api/cards/quick-capture', { project_id: perso.id })).status).toBe(400);
    expect((await alice.call('POST', '/api/cards/quick-capture', { project_id: 'nope', title: 'x' })).status).toBe(404);
  });
});

describe('card labels, members, checklists and stopwatch', () => {
  it('adds and removes labels and members, refusing strangers', async () => {
    const { alice, perso, card } = await board();
    const labels = (await alice.call('GET', `/api/projects/${perso.id}/labels`)).json;
    expect((await alice.call('POST', `/api/cards/${card.id}/labels`, { labelId: labels[0].id })).status).toBe(200);
    expect((await alice.call('POST', `/api/cards/${card.id}/labels`, { labelId: labels[0].id })).status).toBe(200);
    const foreign = (await alice.call('GET', '/api/projects')).json.find((p: any) => p.name === DEMO.orgProject);
    const foreignLabel = (await alice.call('GET', `/api/projects/${foreign.id}/labels`)).json[0];
    expect((await alice.call('POST', `/api/cards/${card.id}/labels`, { labelId: foreignLabel.id })).status).toBe(404);
    expect((await alice.call('POST', `/api/cards/${card.id}/members`, { userId: alice.user.id })).status).toBe(200);
    const bobId = (await control.state(s.url)).users[1].id;
    expect((await alice.call('POST', `/api/cards/${card.id}/members`, { userId: bobId })).status).toBe(400);
    let detail = (await alice.call('GET', `/api/cards/${card.id}`)).json;
    expect([detail.labels.length, detail.members]).toEqual([1, [{ id: alice.user.id, name: 'Alice Martin', avatar_url: null }]]);
    await alice.call('DELETE', `/api/cards/${card.id}/labels/${labels[0].id}`);
    await alice.call('DELETE', `/api/cards/${card.id}/members/${alice.user.id}`);
    detail = (await alice.call('GET', `/api/cards/${card.id}`)).json;
    expect([detail.labels, detail.members]).toEqual([[], []]);
    const kinds = (await alice.call('GET', `/api/cards/${card.id}/activities`)).json.map((a: any) => a.type);
    expect(kinds).toEqual(['member_removed', 'label_removed', 'member_added', 'label_added', 'card_created']);
  });

  it('builds checklists and items, with their activity data as JSON text', async () => {
    const { alice, card } = await board();
    const cl = await alice.call('POST', `/api/cards/${card.id}/checklists`, { title: 'Étapes' });
    expect(cl.json).toEqual({ id: expect.any(String), title: 'Étapes', items: [] });
    const item = await alice.call('POST', `/api/checklists/${cl.json.id}/items`, { text: 'Un' });
    expect(item.json).toEqual({ id: expect.any(String), text: 'Un', is_done: 0 });
    expect((await alice.call('PATCH', `/api/items/${item.json.id}`, { is_done: 1 })).json.is_done).toBe(1);
    expect((await alice.call('PATCH', `/api/items/${item.json.id}`, { text: ' Deux ' })).json.text).toBe('Deux');
    expect((await alice.call('PATCH', `/api/items/${item.json.id}`, { is_done: 'oui' })).status).toBe(400);
    const list = (await alice.call('GET', `/api/columns/${card.column_id}/cards`)).json.find((c: any) => c.id === card.id);
    expect([list.checklist_total, list.checklist_done]).toEqual([1, 1]);
    await alice.call('DELETE', `/api/items/${item.json.id}`);
    await alice.call('DELETE', `/api/checklists/${cl.json.id}`);
    const acts = (await alice.call('GET', `/api/cards/${card.id}/activities`)).json;
    expect(acts.map((a: any) => [a.type, a.data && JSON.parse(a.data)])).toEqual([
      ['checklist_deleted', { title: 'Étapes' }],
      ['item_completed', { text: 'Un' }],
      ['checklist_created', { title: 'Étapes' }],
      ['card_created', null],
    ]);
    expect(acts[0]).toMatchObject({ user_name: 'Alice Martin', created_at: expect.any(Number) });
  });

  it('runs the stopwatch on the clock, in whole seconds', async () => {
    const { alice, card } = await board();
    await control.setClock(s.url, { now: 1_800_000_000_000 });
    await alice.call('POST', `/api/cards/${card.id}/stopwatch/start`);
    expect((await alice.call('GET', `/api/cards/${card.id}`)).json.stopwatch_started_at).toBe(1_800_000_000_000);
    await control.setClock(s.url, { advanceMs: 90_700 });
    expect((await alice.call('POST', `/api/cards/${card.id}/stopwatch/stop`)).json).toEqual({ total: 90 });
    expect((await alice.call('POST', `/api/cards/${card.id}/stopwatch/stop`)).json).toEqual({ total: 90 });
    await alice.call('POST', `/api/cards/${card.id}/stopwatch/start`);
    await control.setClock(s.url, { advanceMs: 10_000 });
    expect((await alice.call('POST', `/api/cards/${card.id}/stopwatch/stop`)).json).toEqual({ total: 100 });
    expect((await alice.call('GET', `/api/cards/${card.id}`)).json.stopwatch_started_at).toBeNull();
  });
});

describe('comments', () => {
  it('adds, edits and deletes comments; only the author edits', async () => {
    const { alice } = await board();
    const bob = await as(s.url, BOB);
    const site = (await alice.call('GET', '/api/projects')).json.find((p: any) => p.name === DEMO.orgProject);
    const card = (await alice.call('GET', `/api/columns/${site.columns[0].id}/cards`)).json[0];
    const c = await alice.call('POST', `/api/cards/${card.id}/comments`, { content: '  Bonjour  ' });
    expect(c.json).toMatchObject({ id: expect.any(String), content: 'Bonjour', user_name: 'Alice Martin', created_at: expect.any(Number) });
    expect((await bob.call('PATCH', `/api/comments/${c.json.id}`, { content: 'pirate' })).status).toBe(403);
    expect((await alice.call('PATCH', `/api/comments/${c.json.id}`, { content: 'Salut' })).status).toBe(200);
    expect((await alice.call('POST', `/api/cards/${card.id}/comments`, { content: '' })).status).toBe(400);
    const list = (await alice.call('GET', `/api/cards/${card.id}/comments`)).json;
    expect(list.at(-1).content).toBe('Salut');
    expect((await alice.call('DELETE', `/api/comments/${c.json.id}`)).status).toBe(200);
    expect((await alice.call('GET', `/api/cards/${card.id}/comments`)).json).toHaveLength(list.length - 1);
  });

  it('tells the other card members about comments and new members', async () => {
    const { alice } = await board();
    const bob = await as(s.url, BOB);
    const site = (await alice.call('GET', '/api/projects')).json.find((p: any) => p.name === DEMO.orgProject);
    const card = (await alice.call('POST', `/api/columns/${site.columns[0].id}/cards`, { title: 'Ensemble' })).json;
    await alice.call('POST', `/api/cards/${card.id}/members`, { userId: bob.user.id });
    await alice.call('POST', `/api/cards/${card.id}/comments`, { content: 'Tu regardes ?' });
    const mine = (await bob.call('GET', '/api/notifications')).json.filter((n: any) => n.card_id === card.id);
    expect(mine.map((n: any) => n.type)).toEqual(['card_commented', 'card_member_added']);
    expect(mine[0]).toMatchObject({ card_title: 'Ensemble', project_id: site.id, project_name: DEMO.orgProject, owner_type: 'organisation', is_read: 0 });
  });
});

describe('attachments', () => {
  it('uploads a multipart file and serves it back with its type', async () => {
    const { alice, card } = await board();
    const form = new FormData();
    form.append('file', new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0x00, 0x01])], { type: 'image/jpeg' }), 'photo.jpg');
    const up = await send(s.url, 'POST', `/api/cards/${card.id}/attachments`, { token: alice.accessToken, raw: form });
    expect(up.status).toBe(200);
    expect(up.json).toEqual({ id: expect.any(String), filename: 'photo.jpg', mime_type: 'image/jpeg', size: 5, created_at: expect.any(Number) });
    const res = await fetch(`${s.url}/api/attachments/${up.json.id}/download`, { headers: { Authorization: `Bearer ${alice.accessToken}` } });
    expect([res.status, res.headers.get('content-type'), res.headers.get('access-control-allow-origin')]).toEqual([200, 'image/jpeg', '*']);
    expect([...new Uint8Array(await res.arrayBuffer())]).toEqual([0xff, 0xd8, 0xff, 0x00, 0x01]);
    expect((await alice.call('PATCH', `/api/cards/${card.id}`, { cover_attachment_id: up.json.id })).json.cover_attachment_id).toBe(up.json.id);
    const acts = (await alice.call('GET', `/api/cards/${card.id}/activities`)).json;
    expect(JSON.parse(acts[0].data)).toEqual({ filename: 'photo.jpg' });
    await alice.call('DELETE', `/api/attachments/${up.json.id}`);
    expect((await alice.call('GET', `/api/cards/${card.id}`)).json).toMatchObject({ attachments: [], cover_attachment_id: null });
  });

  it.each([
    ['a file without a type', () => { const f = new FormData(); f.append('file', new Blob(['abc']), 'notes'); return f; }, 200, 'application/octet-stream'],
    ['a form without "file"', () => { const f = new FormData(); f.append('other', 'x'); return f; }, 400, null],
    ['a JSON body', () => JSON.stringify({ file: 'x' }), 400, null],
  ])('upload of %s', async (_n, make, status, type) => {
    const { alice, card } = await board();
    const raw = make();
    const r = await send(s.url, 'POST', `/api/cards/${card.id}/attachments`, { token: alice.accessToken, raw, headers: typeof raw === 'string' ? { 'Content-Type': 'application/json' } : {} });
    expect(r.status).toBe(status);
    if (type) expect(r.json.mime_type).toBe(type);
  });

  it('serves the demo cover as a PNG image', async () => {
    const { alice, col } = await board();
    const bill = (await alice.call('GET', `/api/columns/${col('gtd_urgent').id}/cards`)).json[0];
    const res = await fetch(`${s.url}/api/attachments/${bill.cover_attachment_id}/download`, { headers: { Authorization: `Bearer ${alice.accessToken}` } });
    expect(res.headers.get('content-type')).toBe('image/png');
    expect([...new Uint8Array(await res.arrayBuffer()).slice(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  });

  it('refuses the download without a valid token and to outsiders', async () => {
    const { alice, col } = await board();
    const meeting = (await alice.call('GET', `/api/columns/${col('gtd_next').id}/cards`)).json[0];
    const att = (await alice.call('GET', `/api/cards/${meeting.id}`)).json.attachments[0];
    expect((await send(s.url, 'GET', `/api/attachments/${att.id}/download`)).status).toBe(401);
    const bob = await as(s.url, BOB);
    expect((await bob.call('GET', `/api/attachments/${att.id}/download`)).status).toBe(404);
    const ok = await alice.call('GET', `/api/attachments/${att.id}/download`);
    expect([ok.headers.get('content-type'), ok.text]).toEqual(['text/plain', '1. Bilan\n2. Budget\n3. Questions\n']);
  });
});
