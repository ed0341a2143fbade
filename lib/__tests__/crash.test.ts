import { describe, expect, it, vi } from 'vitest';

vi.mock('../links', () => ({ ouvrirLien: vi.fn(async () => undefined) }));

import { couperTexte, detailDialogue, detailEcran, lienSignalement, recordDe, texteDetail } from '../crash';

const body = (link: string) => decodeURIComponent(link.split('&body=')[1]);

describe('lienSignalement', () => {
  it.each([
    { details: undefined, version: '1.4.0', subject: 'Bug%20Orvel%20v1.4.0', text: 'Décris ici le problème rencontré (web) :\n\n' },
    { details: 'boom', version: '?', subject: 'Bug%20Orvel%20v%3F', text: 'Décris ici le problème rencontré (web) :\n\nboom' },
  ])('version $version, details $details', ({ details, version, subject, text }) => {
    const link = lienSignalement(details, version, 'support@orvel.example');
    expect(link.startsWith(`mailto:support@orvel.example?subject=${subject}&body=`)).toBe(true);
    expect(body(link)).toBe(text);
  });

  it('keeps the first 1500 units of long details', () => {
    const details = 'x'.repeat(1499) + 'yz' + 'w'.repeat(500);
    expect(body(lienSignalement(details, '1', 'a@b')).endsWith('x'.repeat(1499) + 'y')).toBe(true);
  });

  it.each([
    { name: 'pair across the cut', details: 'x'.repeat(1499) + '😀' + 'tail' },
    { name: 'lone high surrogate', details: 'ab\uD83D' },
    { name: 'lone low surrogate', details: '\uDE00ab' },
  ])('never throws: $name', ({ details }) => {
    const text = body(lienSignalement(details, '1', 'a@b'));
    expect(text.length).toBeLessThanOrEqual('Décris ici le problème rencontré (web) :\n\n'.length + 1500);
  });
});

describe('couperTexte', () => {
  it.each([
    { text: 'abc', max: 5, out: 'abc' },
    { text: 'abcdef', max: 3, out: 'abc' },
    { text: 'ab😀c', max: 3, out: 'ab' },
    { text: 'ab😀c', max: 4, out: 'ab😀' },
    { text: 'a\uD800b', max: 10, out: 'a\uFFFDb' },
  ])('$text cut at $max', ({ text, max, out }) => {
    expect(couperTexte(text, max)).toBe(out);
  });
});

describe('detail texts', () => {
  const withStack = { name: 'TypeError', message: 'x is undefined', stack: 'at A\nat B' };
  const noStack = { name: 'Error', message: 'plain', stack: undefined };

  it('screen box, copied text and dialog', () => {
    expect(detailEcran(withStack)).toBe('TypeError: x is undefined\n\nat A\nat B');
    expect(detailEcran(noStack)).toBe('Error: plain\n\n(pas de stack trace)');
    expect(texteDetail(noStack, '\n  in Tab')).toBe('Error: plain\n\n\n\n\n  in Tab');
    expect(texteDetail({ message: 'm' }, null)).toBe('Error: m\n\n\n\n');
    const record = recordDe(noStack, '\n  in Tab', new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
    expect(record).toEqual({ nom: 'Error', message: 'plain', stack: null, componentStack: '\n  in Tab', date: '2026-01-02T03:04:05.006Z' });
    expect(detailDialogue(record)).toBe('Error: plain\n\n(pas de stack trace)\n\n\n  in Tab');
  });
});
