import { describe, expect, it } from 'vitest';
import i18next from 'i18next';
import {
  activityText,
  asList,
  cardEndpoints,
  DEFAULT_COLUMN_NAMES,
  isReadOnly,
  memberCount,
  notificationHeading,
  notificationIcon,
  paths,
  shownColumnName,
  sortLabels,
} from '../records';

const en = {
  tasks: { inbox: 'INBOX', next: 'NEXT', urgent: 'URGENT', someday: 'SOMEDAY', waiting: 'WAITING', done: 'DONE' },
  cardDetail: {
    me: 'Me',
    activity_default: '{{user}} updated the card',
    activity_card_created: '{{user}} created the card',
    activity_checklist_created: '{{user}} created the checklist "{{title}}"',
    activity_item_completed: '{{user}} checked "{{text}}"',
  },
};
const i18n = i18next.createInstance();
i18n.init({ lng: 'en', resources: { en: { translation: en } }, interpolation: { escapeValue: false } });
const tr = { t: i18n.t.bind(i18n) as any, exists: (k: string) => i18n.exists(k) };

describe('shownColumnName', () => {
  it.each([
    ['gtd_inbox', 'Inbox', 'INBOX'],
    ['gtd_inbox', 'inbox', 'INBOX'],
    ['gtd_inbox', '', 'INBOX'],
    ['gtd_inbox', 'Mail', 'Mail'],
    ['gtd_inbox', 'INBOX ', 'INBOX '],
    ['gtd_done', 'Done', 'DONE'],
    ['gtd_done', 'Finished', 'Finished'],
    ['gtd_next', 'next', 'NEXT'],
    ['gtd_urgent', 'Urgent', 'URGENT'],
    ['gtd_someday', 'someday', 'SOMEDAY'],
    ['gtd_waiting', 'Waiting', 'WAITING'],
    ['custom', 'Backlog', 'Backlog'],
    ['custom', '', ''],
    ['custom', 'Inbox', 'Inbox'],
    ['gtd_trash', 'Trash', 'Trash'],
  ])('%s named %j shows %j', (type, name, shown) => {
    expect(shownColumnName({ type, name }, tr.t)).toBe(shown);
  });

  it('holds two default names for the six GTD types and none for the others', () => {
    expect(Object.keys(DEFAULT_COLUMN_NAMES).sort()).toEqual(
      ['gtd_done', 'gtd_inbox', 'gtd_next', 'gtd_someday', 'gtd_urgent', 'gtd_waiting'],
    );
  });
});

describe('activityText', () => {
  it.each([
    ['known kind', { type: 'card_created', user_name: 'Bob', data: null }, 'Bob created the card'],
    ['unknown kind', { type: 'sparkled', user_name: 'Bob', data: null }, 'Bob updated the card'],
    ['no user name', { type: 'card_created', data: null }, 'Me created the card'],
    ['null user name', { type: 'card_created', user_name: null, data: '' }, 'Me created the card'],
    ['data member', { type: 'checklist_created', user_name: 'Ann', data: '{"title":"Pack"}' }, 'Ann created the checklist "Pack"'],
    ['missing placeholder', { type: 'item_completed', user_name: 'Ann', data: '{}' }, 'Ann checked "{{text}}"'],
    ['invalid JSON', { type: 'item_completed', user_name: 'Ann', data: '{oops' }, 'Ann checked "{{text}}"'],
    ['array data', { type: 'card_created', user_name: 'Ann', data: '[1,2]' }, 'Ann created the card'],
    ['data cannot replace the user', { type: 'card_created', user_name: 'Ann', data: '{"user":"Eve"}' }, 'Ann created the card'],
    ['data cannot switch language', { type: 'card_created', user_name: 'Ann', data: '{"lng":"xx","defaultValue":"x"}' }, 'Ann created the card'],
  ])('%s', (_name, a, text) => {
    expect(activityText(a as any, tr)).toBe(text);
  });
});

describe('list answers and flags', () => {
  it.each([[null, []], [undefined, []], [{ a: 1 }, []], ['x', []], [[1, 2], [1, 2]]])('asList(%j)', (v, out) => {
    expect(asList(v)).toEqual(out);
  });
  it.each([[true, true], [false, false], ['true', false], [1, false], [undefined, false]])('read_only %j → %s', (v, out) => {
    expect(isReadOnly({ read_only: v })).toBe(out);
  });
  it('counts a project without member_count as one member', () => {
    expect(memberCount({})).toBe(1);
    expect(memberCount({ member_count: 4 })).toBe(4);
  });
  it('sorts labels by name with the locale collation', () => {
    const out = sortLabels([{ name: 'beta' }, { name: 'Alpha' }, { name: 'écru' }, { name: 'zed' }]);
    expect(out.map((l) => l.name)).toEqual(['Alpha', 'beta', 'écru', 'zed']);
  });
});

describe('notifications', () => {
  it.each([
    ['card_commented', 'message-circle'],
    ['inbox_message', 'inbox'],
    ['org_invitation', 'user-plus'],
    ['whatever', 'bell'],
    ['constructor', 'bell'],
  ])('%s uses %s', (type, icon) => expect(notificationIcon(type)).toBe(icon));

  it.each([
    [{ type: 'inbox_message', title: 'Hi', card_title: 'C' }, 'Hi'],
    [{ type: 'card_moved', title: 'Hi', card_title: 'C' }, 'C'],
    [{ type: 'odd', card_title: 'C' }, 'C'],
    [{ type: 'org_invitation' }, null],
  ])('heading of %j', (n, h) => expect(notificationHeading(n as any)).toBe(h));
});

describe('paths', () => {
  it.each([
    [paths.card('c1'), '/api/cards/c1'],
    [paths.card('../users/1'), '/api/cards/..%2Fusers%2F1'],
    [paths.cardLabel('c 1', 'l?x'), '/api/cards/c%201/labels/l%3Fx'],
    [paths.invitationAccept('tok/../x'), '/api/organisations/invitations/tok%2F..%2Fx/accept'],
    [paths.userSearch('  a+b@x.example '), '/api/users/search?email=a%2Bb%40x.example'],
    [paths.cardSearch('p1', 'a&b'), '/api/cards/search?project_id=p1&q=a%26b'],
  ])('%s', (got, want) => expect(got).toBe(want));

  it('sends the documented bodies and reads non-list answers as empty', async () => {
    const calls: unknown[][] = [];
    const api = async (...args: unknown[]) => {
      calls.push(args);
      return args[0] === 'GET' ? { not: 'a list' } : null;
    };
    const ep = cardEndpoints(api as any);
    expect(await ep.columnCards('col/1')).toEqual([]);
    await ep.createCard('k', '  Buy milk ');
    await ep.addCardMember('c', 'u');
    await ep.setItemDone('i', 1);
    expect(calls).toEqual([
      ['GET', '/api/columns/col%2F1/cards'],
      ['POST', '/api/columns/k/cards', { title: 'Buy milk' }],
      ['POST', '/api/cards/c/members', { userId: 'u' }],
      ['PATCH', '/api/items/i', { is_done: 1 }],
    ]);
  });
});
