// What a page told the user about its writes: every toast it showed and every notice or question
// it asked, in order, for the suites that check that an applied write is never reported as failed.
import type { Page } from 'playwright-core';

export const MAYBE_NOT_SAVED = 'The server did not confirm this change; it may not have been saved. Check again in a moment.';
export const NETWORK_ERROR = 'Erreur réseau, réessaie';
/** Texts of the engine itself, which the user must never see. */
export const ENGINE_TEXT = /SyntaxError|AbortError|TypeError|Failed to fetch|Unexpected token|signal is aborted|Operation not supported|NetworkError|Load failed/;

export interface Reports {
  /** Toasts seen since the last `reset`, in order. */
  toasts(): Promise<string[]>;
  /** Notices and questions since the last `reset`. */
  dialogs: string[];
  reset(): Promise<void>;
}

/** Starts recording; questions are answered with `accept` (true: yes). */
export async function watchReports(page: Page, accept = true): Promise<Reports> {
  const dialogs: string[] = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    void (accept || d.type() === 'alert' ? d.accept() : d.dismiss());
  });
  const install = () =>
    page.evaluate(() => {
      const w = window as any;
      if (w.__e2eToasts) return;
      w.__e2eToasts = [];
      let last: string | null = null;
      const look = () => {
        const el = document.querySelector('[data-testid="toast-banner"]') as HTMLElement | null;
        const text = el ? el.innerText.trim() : null;
        if (text && text !== last) w.__e2eToasts.push(text);
        last = text;
      };
      new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });
      look();
    });
  await install();
  return {
    dialogs,
    toasts: () => page.evaluate(() => [...((window as any).__e2eToasts ?? [])] as string[]),
    async reset() {
      dialogs.length = 0;
      await page.evaluate(() => {
        (window as any).__e2eToasts = [];
      });
    },
  };
}

/** Polls `check` until it holds; the bound is one only a real hang reaches. */
export async function until(what: string, check: () => Promise<boolean> | boolean, timeout = 30000): Promise<void> {
  const end = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`${what}: not within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
