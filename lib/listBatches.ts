// The lists' batches of rows, drawn in the background. The web view's lists add their rows in
// batches from a timer; each batch was an urgent render that ran to its end, so a page filling its
// rows held the frames meanwhile. Here a batch is a transition: React draws it in slices and lets a
// frame, a press or a scroll through between them.
import { startTransition } from 'react';
import { InteractionManager } from 'react-native';

type Handle = { cancel: () => void } | null;

/** Runs a callback once, a delay after it was first scheduled and after running interactions. */
export default class Batchinator {
  private readonly delay: number;
  private readonly callback: () => void;
  private handle: Handle = null;

  constructor(callback: () => void, delayMs: number) {
    this.callback = callback;
    this.delay = delayMs;
  }

  /** Cancels a pending run; unless `abort` is set, the callback runs now instead. */
  dispose(options: { abort: boolean } = { abort: false }) {
    if (!this.handle) return;
    this.handle.cancel();
    this.handle = null;
    if (!options.abort) this.callback();
  }

  schedule() {
    if (this.handle) return;
    const timer = setTimeout(() => {
      this.handle = InteractionManager.runAfterInteractions(() => {
        // Cleared first, so that a callback that schedules again gets another run.
        this.handle = null;
        startTransition(this.callback);
      });
    }, this.delay);
    this.handle = { cancel: () => clearTimeout(timer) };
  }
}
