import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useRef } from 'react';
import { useKeyboardLayer } from '../keyboardLayers';
import { hasUnsavedText, useUnsavedText } from '../unsavedText';

afterEach(cleanup);

const key = (k: string, shiftKey = false) => {
  const e = new KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(e);
  return e;
};

function Surface({ id, active = true, onEscape, trap = true }: { id: string; active?: boolean; onEscape: () => void; trap?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useKeyboardLayer(active, onEscape, trap ? () => box.current : undefined);
  return (
    <div ref={box} data-testid={id}>
      <button>{id}-first</button>
      <button>{id}-last</button>
    </div>
  );
}

describe('keyboard layers', () => {
  it('gives Escape to the topmost layer only, then to the one below once it is gone', () => {
    const sheet = vi.fn();
    const dialog = vi.fn();
    const view = render(
      <>
        <Surface id="sheet" onEscape={sheet} />
        <Surface id="dialog" onEscape={dialog} />
      </>,
    );
    expect(key('Escape').defaultPrevented).toBe(true);
    expect([sheet.mock.calls.length, dialog.mock.calls.length]).toEqual([0, 1]);
    view.rerender(
      <>
        <Surface id="sheet" onEscape={sheet} />
        <Surface id="dialog" active={false} onEscape={dialog} />
      </>,
    );
    key('Escape');
    expect([sheet.mock.calls.length, dialog.mock.calls.length]).toEqual([1, 1]);
  });

  it('keeps Tab within the topmost trapping layer, wrapping both ways, and an inline edit above it traps nothing', () => {
    render(
      <>
        <button>behind</button>
        <Surface id="sheet" onEscape={() => undefined} />
        <Surface id="edit" trap={false} onEscape={() => undefined} />
      </>,
    );
    const named = (n: string) => Array.from(document.querySelectorAll('button')).find((b) => b.textContent === n)!;
    // Happy DOM lays nothing out: every button counts as shown.
    Object.defineProperty(HTMLElement.prototype, 'getClientRects', { configurable: true, value: () => [{}] });
    act(() => named('behind').focus());
    key('Tab');
    expect(document.activeElement?.textContent).toBe('sheet-first');
    act(() => named('sheet-last').focus());
    expect(key('Tab').defaultPrevented).toBe(true);
    expect(document.activeElement?.textContent).toBe('sheet-first');
    key('Tab', true);
    expect(document.activeElement?.textContent).toBe('sheet-last');
  });
});

describe('unsaved text', () => {
  function Editor({ dirty }: { dirty: boolean }) {
    useUnsavedText(dirty);
    return null;
  }

  it('asks before unloading while any editor holds unsaved text', () => {
    const unload = () => {
      const e = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const view = render(
      <>
        <Editor dirty />
        <Editor dirty={false} />
      </>,
    );
    expect(hasUnsavedText()).toBe(true);
    expect(unload()).toBe(true);
    view.rerender(
      <>
        <Editor dirty={false} />
        <Editor dirty={false} />
      </>,
    );
    expect(hasUnsavedText()).toBe(false);
    expect(unload()).toBe(false);
  });
});
