import { beforeEach, describe, expect, it, vi } from 'vitest';

const stored = new Map<string, string>();
let holdWrites = false;
const heldWrites: Array<() => void> = [];
vi.mock('@react-native-async-storage/async-storage', () => ({
  default: {
    getItem: async (k: string) => stored.get(k) ?? null,
    setItem: (k: string, v: string) =>
      new Promise<void>((resolve) => {
        const write = () => {
          stored.set(k, v);
          resolve();
        };
        if (holdWrites) heldWrites.push(write);
        else write();
      }),
  },
}));

const sent: string[] = [];
const pendingSaves: Array<() => void> = [];
const save = (partial: { language?: string }) =>
  new Promise<boolean>((resolve) => {
    sent.push(partial.language!);
    pendingSaves.push(() => resolve(true));
  });

import i18n from '../../i18n';
import { chooseLanguage } from '../languageChoice';

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(async () => {
  stored.clear();
  sent.length = 0;
  pendingSaves.length = 0;
  heldWrites.length = 0;
  holdWrites = false;
  await i18n.changeLanguage('en');
});

describe('chooseLanguage', () => {
  it('switches the interface, then stores the code, then sends it', async () => {
    const done = chooseLanguage('fr', save);
    await flush();
    expect(i18n.language).toBe('fr');
    expect(stored.get('orvel-language')).toBe('fr');
    expect(sent).toEqual(['fr']);
    pendingSaves.shift()!();
    await done;
  });

  it('without a session only the interface and the device change', async () => {
    await chooseLanguage('pt', null);
    expect(i18n.language).toBe('pt');
    expect(stored.get('orvel-language')).toBe('pt');
    expect(sent).toEqual([]);
  });

  it("a newer press while the older one is still storing cancels the older one's remaining steps", async () => {
    holdWrites = true;
    const first = chooseLanguage('fr', save);
    await flush();
    const second = chooseLanguage('ko', save);
    await flush();
    // Only the older write has started; the newer one waits for it, then lands after it.
    expect(heldWrites).toHaveLength(1);
    holdWrites = false;
    heldWrites.shift()!();
    await first;
    await flush();
    expect(sent).toEqual(['ko']);
    pendingSaves.shift()!();
    await second;
    expect([i18n.language, stored.get('orvel-language'), sent.at(-1)]).toEqual(['ko', 'ko', 'ko']);
  });

  it('a newer press while the older one is being sent waits for it, then sends its own', async () => {
    const first = chooseLanguage('fr', save);
    await flush();
    expect(sent).toEqual(['fr']);
    const second = chooseLanguage('ko', save);
    await flush();
    expect(sent).toEqual(['fr']);
    pendingSaves.shift()!();
    await first;
    await flush();
    expect(sent).toEqual(['fr', 'ko']);
    pendingSaves.shift()!();
    await second;
    expect([i18n.language, stored.get('orvel-language'), sent.at(-1)]).toEqual(['ko', 'ko', 'ko']);
  });
});
