import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chooseAsync, confirmAsync, notify } from '../dialogs';
import { ouvrirLien, proposerCopie } from '../links';

let alerts: string[];
let questions: string[];
let answers: boolean[];

beforeEach(() => {
  alerts = [];
  questions = [];
  answers = [];
  vi.stubGlobal('alert', (text: string) => void alerts.push(text));
  vi.stubGlobal('confirm', (text: string) => {
    questions.push(text);
    return answers.shift() ?? false;
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as any).__ORVEL_SHELL__;
  delete (window as any).__ORVEL_IPC__;
});

describe('notices and questions', () => {
  it.each([
    ['Title', 'Body', 'Title\n\nBody'],
    ['Title', '', 'Title'],
    ['Title', undefined, 'Title'],
  ])('notify(%j, %j)', (title, message, shown) => {
    notify(title, message);
    expect(alerts).toEqual([shown]);
  });

  it.each([
    [true, true],
    [false, false],
  ])('confirmAsync answered %s resolves %s', async (answer, result) => {
    answers = [answer];
    await expect(confirmAsync('Delete?', 'For ever', { confirmLabel: 'Delete' })).resolves.toBe(result);
    expect(questions).toEqual(['Delete?\n\nFor ever']);
  });

  const options = [{ label: 'Editor' }, { label: 'Viewer', destructive: true }];
  it.each([
    {
      name: 'both declined',
      answers: [false, false],
      result: null,
      questions: ['Role\n\nPick one\n\nEditor ?\n\n(Annuler pour voir les autres options)', 'Role\n\nPick one\n\nViewer ?'],
    },
    { name: 'the first accepted', answers: [true], result: 0, questions: ['Role\n\nPick one\n\nEditor ?\n\n(Annuler pour voir les autres options)'] },
    { name: 'the second accepted', answers: [false, true], result: 1, questions: 2 },
  ])('chooseAsync: $name', async (row) => {
    answers = [...row.answers];
    await expect(chooseAsync('Role', 'Pick one', options)).resolves.toBe(row.result);
    if (typeof row.questions === 'number') expect(questions).toHaveLength(row.questions);
    else expect(questions).toEqual(row.questions);
  });

  it('chooseAsync without a message, and with no option', async () => {
    await expect(chooseAsync('Role', undefined, [{ label: 'Only' }])).resolves.toBeNull();
    expect(questions).toEqual(['Role\n\nOnly ?']);
    await expect(chooseAsync('Role', 'x', [])).resolves.toBeNull();
    expect(questions).toHaveLength(1);
  });
});

describe('links', () => {
  const DEFAULT_NOTICE = (text: string) =>
    "Impossible d'ouvrir le lien\n\nAucune application ne peut l'ouvrir sur cet appareil :\n\n" + text;

  it('proposerCopie with the caller\'s texts', () => {
    proposerCopie('https://x.test', { titre: "Couldn't open the link", explication: 'No app on this device can open it:' });
    expect(alerts).toEqual(["Couldn't open the link\n\nNo app on this device can open it:\n\nhttps://x.test"]);
  });

  it.each([
    { name: 'a web address opens a new window', url: 'https://orvel.example/a b', opened: 'https://orvel.example/a%20b' },
    { name: 'a mail address opens a new window', url: 'mailto:help@orvel.example?subject=Hi', opened: 'mailto:help@orvel.example?subject=Hi' },
    { name: 'a javascript: address is only offered for copy', url: 'javascript:alert(1)', notice: DEFAULT_NOTICE('javascript:alert(1)') },
    { name: 'a data: address is only offered for copy', url: 'data:text/html,hi', notice: DEFAULT_NOTICE('data:text/html,hi') },
    { name: 'a file: address is only offered for copy', url: 'file:///etc/passwd', notice: DEFAULT_NOTICE('file:///etc/passwd') },
    { name: 'an address that cannot be parsed', url: 'http://[::1', notice: DEFAULT_NOTICE('http://[::1') },
    { name: 'the caller\'s failure text', url: 'http://[', failText: 'the link', notice: DEFAULT_NOTICE('the link') },
  ])('outside the shell: $name', async ({ url, opened, notice, failText }) => {
    const open = vi.fn(() => null);
    vi.stubGlobal('open', open);
    await expect(ouvrirLien(url, {}, failText)).resolves.toBeUndefined();
    if (opened) expect(open).toHaveBeenCalledWith(opened, '_blank', 'noopener');
    else expect(open).not.toHaveBeenCalled();
    expect(alerts).toEqual(notice ? [notice] : []);
  });

  it('outside the shell a tel: address replaces the location', async () => {
    const open = vi.fn();
    vi.stubGlobal('open', open);
    const location = { href: 'http://127.0.0.1:18780/settings' };
    vi.stubGlobal('location', location);
    await ouvrirLien('tel:+33123456789');
    expect(location.href).toBe('tel:+33123456789');
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'web address', url: 'https://orvel.example', invoked: 'https://orvel.example/' },
    { name: 'tel: address', url: 'tel:+331', invoked: 'tel:+331' },
    { name: 'refused by the shell', url: 'https://orvel.example/x', invoked: 'https://orvel.example/x', refuse: true },
    { name: 'a javascript: address never reaches the shell', url: 'javascript:void(0)' },
  ])('inside the shell: $name', async ({ url, invoked, refuse }) => {
    const invoke = vi.fn(async () => {
      if (refuse) throw 'Not allowed to open url ' + url;
      return null;
    });
    (window as any).__ORVEL_SHELL__ = true;
    (window as any).__ORVEL_IPC__ = { invoke, listen: vi.fn() };
    const open = vi.fn();
    vi.stubGlobal('open', open);
    await ouvrirLien(url);
    if (invoked) expect(invoke).toHaveBeenCalledWith('plugin:opener|open_url', { url: invoked });
    else expect(invoke).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
    expect(alerts).toEqual(refuse || !invoked ? [DEFAULT_NOTICE(url)] : []);
  });
});
