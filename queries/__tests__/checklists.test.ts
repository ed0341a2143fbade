import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../i18n', () => ({ default: { t: (key: string) => `t(${key})` } }));

import { markOutcomeUnknown } from '../../lib/api';
import { onApiNotice } from '../../lib/notices';
import type { CardDetailRecord } from '../../lib/records';
import type { ApiFn } from '../../lib/types';
import { addItemsAtOnce } from '../checklists';

let notices: string[];
let stop: () => void;
beforeEach(() => {
  notices = [];
  stop = onApiNotice((n) => void notices.push(n.message));
});
afterEach(() => stop());

describe('the AI checklist\'s items, sent at once', () => {
  const texts = ['Acheter', 'Monter', 'Ranger'];
  const card = (items: string[]) => ({ checklists: [{ id: 'c1', title: 'x', items: items.map((text, i) => ({ id: 'i' + i, text, is_done: 0 })) }] }) as unknown as CardDetailRecord;

  it.each([
    { name: 'every answer came', lostTexts: [], onServer: null, lost: false, notices: 0, reads: 0 },
    { name: 'an answer lost, the item shows on the card read back', lostTexts: ['Monter'], onServer: texts, lost: false, notices: 0, reads: 1 },
    { name: 'an answer lost, the item does not show', lostTexts: ['Monter'], onServer: ['Acheter', 'Ranger'], lost: true, notices: 1, reads: 1 },
    { name: 'two answers lost, the card unreadable', lostTexts: ['Monter', 'Ranger'], onServer: 'unreadable', lost: true, notices: 1, reads: 1 },
  ] as const)('$name', async ({ lostTexts, onServer, lost, notices: count, reads }) => {
    const sent: string[] = [];
    const api = (async (_m: string, _p: string, body?: { text: string }) => {
      sent.push(body!.text);
      if ((lostTexts as readonly string[]).includes(body!.text)) throw markOutcomeUnknown(new Error('502'));
      return { id: 'n-' + body!.text, text: body!.text, is_done: 0 };
    }) as ApiFn;
    const readBack = vi.fn(async () => (onServer === 'unreadable' ? null : onServer ? card([...onServer]) : null));
    const result = await addItemsAtOnce(api, 'c1', texts, readBack);
    // Each item is sent once, never again after a lost answer.
    expect(sent).toEqual(texts);
    expect(result.created.map((i) => i.text)).toEqual(texts.filter((t) => !(lostTexts as readonly string[]).includes(t)));
    expect(result.lost).toBe(lost);
    expect(readBack).toHaveBeenCalledTimes(reads);
    expect(notices).toHaveLength(count);
  });
});
