import { act, cleanup, renderHook } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => key } }));
vi.mock('expo-router', () => ({
  useFocusEffect: (effect: () => void) => useEffect(effect, [effect]),
}));

import { bandeauLectureSeule, estProprietaireDuProjet, garderLectureSeule, lireEtatCotisation, peutUtiliserFonctionsReservees } from '../cotisation';
import { useCotisation, useSuiviCotisation } from '../../session/cotisation';
import { useCotisationAuFocus } from '../../session/useCotisationAuFocus';
import { useAuthStore } from '../../stores/auth';
import { useCotisationStore } from '../../stores/cotisation';
import { useToastStore } from '../../stores/toast';
import type { ApiFn } from '../types';
import { installScriptedFetch, json, type Answer } from './scriptedFetch';

const SERVER = 'http://srv.test';
const flush = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});

beforeEach(() => {
  useCotisationStore.setState({ etat: null });
  useAuthStore.setState({ token: 'tok', refreshToken: 'r', serverUrl: SERVER, user: null });
  useToastStore.setState({ message: null });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('reserved and read-only decisions', () => {
  it.each([
    [null, true],
    [undefined, true],
    [{ enforced: false, active: false }, true],
    [{ enforced: true, active: true }, true],
    [{ enforced: false, active: true }, true],
    [{ enforced: true, active: false }, false],
  ])('peutUtiliserFonctionsReservees(%j) = %s', (etat, expected) => {
    expect(peutUtiliserFonctionsReservees(etat)).toBe(expected);
  });

  it.each([
    [{ enforced: true, active: false }, { enforced: true, active: false }],
    [{ enforced: false, active: true, extra: 1 }, { enforced: false, active: true }],
    [{ enforced: 'true', active: true }, null],
    [{ enforced: true }, null],
    [{ enforced: 1, active: 0 }, null],
    [null, null],
    ['{"enforced":true,"active":true}', null],
    [[true, true], null],
  ])('lireEtatCotisation(%j) = %j', (value, expected) => {
    expect(lireEtatCotisation(value)).toEqual(expected);
  });

  it.each([
    [{ read_only: true }, true, 'proprietaire'],
    [{ read_only: true }, false, 'membre'],
    [{ read_only: false }, true, null],
    [{ read_only: 'true' }, false, null],
    [{ read_only: 1 }, false, null],
    [{}, true, null],
    [null, true, null],
    [undefined, false, null],
  ])('bandeauLectureSeule(%j, %s) = %j', (projet, owner, expected) => {
    expect(bandeauLectureSeule(projet as any, owner)).toBe(expected);
  });

  const members = [
    { id: 'u1', role: 'owner' },
    { id: 'u2', role: 'admin' },
  ];
  it.each([
    [members, 'u1', true],
    [members, 'u2', false],
    [members, 'u3', false],
    [members, 'U1', false],
    [null, 'u1', false],
    [members, null, false],
    [[], 'u1', false],
  ])('estProprietaireDuProjet(%j, %j) = %s', (list, id, expected) => {
    expect(estProprietaireDuProjet(list as any, id as any)).toBe(expected);
  });
});

describe('garderLectureSeule', () => {
  it.each([
    { method: 'GET', passes: true },
    { method: 'get', passes: true },
    { method: 'PATCH', passes: false },
    { method: 'post', passes: false },
    { method: 'DELETE', passes: false },
  ])('$method', async ({ method, passes }) => {
    const inner = vi.fn(async () => 'answer');
    const refus = vi.fn();
    const guarded = garderLectureSeule(inner as unknown as ApiFn, refus);
    const result = guarded(method, '/api/cards/c1', { title: 'x' }, { silent: true }).then(
      (v) => ({ v }),
      (e) => ({ e }),
    );
    const out: any = await result;
    if (passes) {
      expect(out.v).toBe('answer');
      expect(inner).toHaveBeenCalledWith(method, '/api/cards/c1', { title: 'x' }, { silent: true });
      expect(refus).not.toHaveBeenCalled();
    } else {
      expect(inner).not.toHaveBeenCalled();
      expect(refus).toHaveBeenCalledTimes(1);
      expect(refus).toHaveBeenCalledWith('shared_project_requires_membership');
      expect(out.e).toMatchObject({ message: '403', status: 403, code: 'shared_project_requires_membership' });
    }
  });
});

describe('membership refresh', () => {
  function scripted(answers: Answer[]) {
    const s = installScriptedFetch({ api: answers });
    return { ...s, calls: () => s.sent.filter((r) => r.url.endsWith('/api/users/me/membership')) };
  }

  it('three triggers within one flight make one request', async () => {
    const { calls } = scripted([json(200, { enforced: true, active: false }, { headAfter: 20 }), json(200, { enforced: false, active: false })]);
    const { rafraichir } = useCotisationStore.getState();
    const p1 = rafraichir(SERVER, 'tok');
    const p2 = rafraichir(SERVER, 'tok');
    const p3 = rafraichir('http://other.test', 'other');
    expect(p2).toBe(p1);
    expect(p3).toBe(p1);
    await Promise.all([p1, p2, p3]);
    expect(calls()).toHaveLength(1);
    expect(calls()[0].headers.Authorization).toBe('Bearer tok');
    expect(useCotisationStore.getState().etat).toEqual({ enforced: true, active: false });
    // The slot is empty again: the next trigger sends a new request.
    await rafraichir(SERVER, 'tok');
    expect(calls()).toHaveLength(2);
    expect(useCotisationStore.getState().etat).toEqual({ enforced: false, active: false });
  });

  it.each([
    { name: 'a string instead of a boolean', answer: json(200, { enforced: 'true', active: true }) },
    { name: 'a server failure (one attempt only)', answer: { status: 500, body: 'x' } as Answer },
    { name: 'a refusal', answer: json(403, { error: 'membership_required' }) },
    { name: 'a network failure', answer: 'network' as Answer },
    { name: '204', answer: { status: 204 } as Answer },
  ])('$name leaves the known state, without a toast', async ({ answer }) => {
    useCotisationStore.setState({ etat: { enforced: true, active: true } });
    const { calls } = scripted([answer, answer]);
    await expect(useCotisationStore.getState().rafraichir(SERVER, 'tok')).resolves.toBeUndefined();
    expect(calls()).toHaveLength(1);
    expect(useCotisationStore.getState().etat).toEqual({ enforced: true, active: true });
    expect(useToastStore.getState().message).toBeNull();
  });

  it('the layout, a focused screen and a direct call at once share one request', async () => {
    const { calls } = scripted([json(200, { enforced: true, active: true }, { headAfter: 30 }), json(200, {})]);
    renderHook(() => {
      useSuiviCotisation();
      useCotisationAuFocus();
    });
    const direct = useCotisationStore.getState().rafraichir(SERVER, 'tok');
    await act(async () => {
      await direct;
    });
    await flush();
    expect(calls()).toHaveLength(1);
    expect(useCotisationStore.getState().etat).toEqual({ enforced: true, active: true });
  });

  it('an answer that lands after a sign-out is not stored', async () => {
    scripted([json(200, { enforced: true, active: false }, { headAfter: 20 })]);
    const pending = useCotisationStore.getState().rafraichir(SERVER, 'tok');
    useAuthStore.getState().logout();
    await pending;
    expect(useCotisationStore.getState().etat).toBeNull();
  });

  it.each([
    ['', 'tok'],
    [SERVER, null],
    [SERVER, ''],
  ])('nothing is sent without a server and a token (%j, %j)', async (url, token) => {
    const { fetchMock } = scripted([]);
    await useCotisationStore.getState().rafraichir(url, token);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('useCotisation follows the store', async () => {
    const { result } = renderHook(() => useCotisation());
    expect(result.current).toEqual({ etat: null, peutUtiliser: true });
    act(() => {
      useCotisationStore.setState({ etat: { enforced: true, active: false } });
    });
    expect(result.current).toEqual({ etat: { enforced: true, active: false }, peutUtiliser: false });
  });

  it('useSuiviCotisation refreshes on mount, on a token change and when the page is visible again', async () => {
    const ok = json(200, { enforced: false, active: true });
    const { calls } = scripted([ok, ok, ok, ok, ok]);
    const visibility = { value: 'visible' };
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility.value });
    const { unmount } = renderHook(() => useSuiviCotisation());
    await flush();
    expect(calls()).toHaveLength(1);

    act(() => {
      useAuthStore.setState({ token: 'tok2' });
    });
    await flush();
    expect(calls()).toHaveLength(2);
    expect(calls()[1].headers.Authorization).toBe('Bearer tok2');

    visibility.value = 'hidden';
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await flush();
    expect(calls()).toHaveLength(2);
    visibility.value = 'visible';
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await flush();
    expect(calls()).toHaveLength(3);

    unmount();
    visibility.value = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    visibility.value = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    await flush();
    expect(calls()).toHaveLength(3);
  });

  it('useCotisationAuFocus refreshes on focus and on a session change', async () => {
    const ok = json(200, { enforced: false, active: true });
    const { calls } = scripted([ok, ok]);
    renderHook(() => useCotisationAuFocus());
    await flush();
    expect(calls()).toHaveLength(1);
    act(() => {
      useAuthStore.setState({ serverUrl: 'http://two.test' });
    });
    await flush();
    expect(calls()).toHaveLength(2);
    expect(calls()[1].url).toBe('http://two.test/api/users/me/membership');
  });
});
