import { describe, expect, it } from 'vitest';
import { createBusyGuard } from '../busy';

describe('busy guard', () => {
  it('runs a second press of the same key only after the first has ended, even when it failed', async () => {
    const guard = createBusyGuard();
    let release!: () => void;
    let runs = 0;
    const slow = () => {
      runs++;
      return new Promise<string>((ok) => (release = () => ok('done')));
    };
    const first = guard.run('accept:n1', slow);
    expect(await guard.run('accept:n1', slow)).toBeUndefined();
    // Another notification is not held back.
    expect(await guard.run('accept:n2', async () => 'other')).toBe('other');
    release();
    expect(await first).toBe('done');
    await expect(guard.run('accept:n1', async () => Promise.reject(new Error('404')))).rejects.toThrow('404');
    expect(await guard.run('accept:n1', async () => 'again')).toBe('again');
    expect(runs).toBe(1);
  });
});
