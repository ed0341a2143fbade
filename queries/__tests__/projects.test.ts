import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));
vi.mock('../prefs', () => ({ savePrefs: vi.fn(async () => true) }));

import { savePrefs } from '../prefs';
import { QueryClient } from '@tanstack/react-query';
import { markOutcomeUnknown } from '../../lib/api';
import { onApiNotice } from '../../lib/notices';
import type { Label, Project } from '../../lib/records';
import type { ApiFn } from '../../lib/types';
import { usePrefsStore } from '../../stores/prefs';
import { useProjectStore } from '../../stores/project';
import { useAuthStore } from '../../stores/auth';
import { labelEditRoad, labelsKey } from '../labels';
import { projectsKey, removeRoad, renameRoad } from '../projects';
import type { SessionKey } from '../session';
import { writeRecord } from '../write';

// A server of two projects and one label, reached through a call function of its own (no network). A write
// may act and lose its answer (`lost`), or be lost before it acts (`unsent`).
type Fault = 'lost' | 'unsent' | null;
const project = (id: string, name: string, description = ''): Project =>
  ({ id, name, description, owner_type: 'user', owner_id: 'u1', is_personal: 0, my_role: 'owner', columns: [] }) as Project;

function fakeServer(fault: Fault = null) {
  const projects = [project('p1', 'Personnel', 'Mes affaires'), project('p2', 'Site web')];
  const labels: Label[] = [{ id: 'l1', name: 'Urgent', color: '#ef4444' }];
  const api = (async (method: string, path: string, body?: any) => {
    if (method === 'GET' && path === '/api/projects') return projects.map((p) => ({ ...p }));
    if (method === 'GET' && path === '/api/projects/p1/labels') return labels.map((l) => ({ ...l }));
    if (fault === 'unsent') throw markOutcomeUnknown(new Error('no answer'));
    let answer: unknown;
    if (method === 'PATCH' && path === '/api/projects/p1') {
      // An absent description is left as it was.
      Object.assign(projects[0], { name: body.name }, body.description === undefined ? {} : { description: body.description });
      answer = { ...projects[0] };
    } else if (method === 'DELETE' && path === '/api/projects/p1') {
      projects.splice(0, 1);
      answer = { ok: true };
    } else if (method === 'PATCH' && path === '/api/labels/l1') {
      Object.assign(labels[0], body);
      answer = { ...labels[0] };
    } else throw new Error(`unexpected ${method} ${path}`);
    if (fault === 'lost') throw markOutcomeUnknown(new Error('502'));
    return answer;
  }) as ApiFn;
  return { api, projects };
}

const session: SessionKey = ['https://server.test', 'u1'];
let client: QueryClient;
let notices: string[];
let stopNotices: () => void;
beforeEach(() => {
  client = new QueryClient();
  notices = [];
  stopNotices = onApiNotice((n) => void notices.push(n.message));
  useAuthStore.setState({ serverUrl: session[0], token: 't', user: { id: 'u1' } as never });
  useProjectStore.getState().setCurrentProject('p1', 'Personnel', 'user', 'u1');
  usePrefsStore.setState({ prefs: { ...usePrefsStore.getState().prefs, preferredProjectId: 'p1' } });
});
afterEach(() => stopNotices());

const NO_LATE_READS = { lateReadsMs: [] };

describe('project rename', () => {
  it.each([
    // The emptied description is left out of the body, and the server keeps the old one: the read-back still shows the rename.
    { name: 'answer lost after the server acted, description left out', fault: 'lost' as Fault, typedMore: false, outcome: 'applied', closed: true, shown: 'Maison' },
    { name: 'answered while the field holds newer text', fault: null, typedMore: true, outcome: 'done', closed: false, shown: 'Maison' },
    { name: 'lost before the server acted', fault: 'unsent' as Fault, typedMore: false, outcome: 'notShown', closed: false, shown: 'Personnel' },
  ])('$name', async ({ fault, typedMore, outcome, closed, shown }) => {
    const { api } = fakeServer(fault);
    client.setQueryData(projectsKey(session), [project('p1', 'Personnel', 'Mes affaires'), project('p2', 'Site web')]);
    const close = vi.fn();
    const result = await writeRecord(client, api, renameRoad({ client, api, session }, 'p1', { name: 'Maison' }, { holds: () => !typedMore, close }), NO_LATE_READS);
    expect(result.outcome).toBe(outcome);
    expect(close).toHaveBeenCalledTimes(closed ? 1 : 0);
    expect(client.getQueryData<Project[]>(projectsKey(session))?.[0].name).toBe(shown);
    // The board's project button follows what the server holds.
    expect(useProjectStore.getState().currentProjectName).toBe(shown);
    expect(notices).toEqual(outcome === 'notShown' ? ['t(common.maybeNotSaved)'] : []);
  });
});

describe('project deletion', () => {
  it('an answer lost after the server deleted the current and preferred project moves the board on and clears the preference', async () => {
    const { api } = fakeServer('lost');
    const result = await writeRecord(client, api, removeRoad({ client, api, session }, 'p1'), NO_LATE_READS);
    expect(result.outcome).toBe('applied');
    expect(useProjectStore.getState()).toMatchObject({ currentProjectId: 'p2', currentProjectName: 'Site web' });
    expect(savePrefs).toHaveBeenCalledWith(expect.anything(), session, { preferredProjectId: '' });
    expect(client.getQueryData<Project[]>(projectsKey(session))?.map((p) => p.id)).toEqual(['p2']);
    expect(notices).toEqual([]);
  });
});

describe('label edit', () => {
  it.each([['answered', null], ['answer lost after the server acted', 'lost']] as const)(
    '%s: the label shows under the project\'s label key, which the card sheet reads too',
    async (_name, fault) => {
      const { api } = fakeServer(fault);
      client.setQueryData(labelsKey(session, 'p1'), [{ id: 'l1', name: 'Urgent', color: '#ef4444' }]);
      const close = vi.fn();
      const road = labelEditRoad({ client, api, session }, 'p1', 'l1', { name: 'Maquettes', color: '#22c55e' }, { holds: () => true, close });
      await writeRecord(client, api, road, NO_LATE_READS);
      expect(labelsKey(session, 'p1')).toEqual([...session, 'project', 'p1', 'labels']);
      expect(client.getQueryData(labelsKey(session, 'p1'))).toEqual([{ id: 'l1', name: 'Maquettes', color: '#22c55e' }]);
      expect(close).toHaveBeenCalledTimes(1);
    },
  );
});
