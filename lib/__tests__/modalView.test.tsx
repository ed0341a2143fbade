import { act, cleanup, render as renderInBody } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useRef, type ReactNode } from 'react';
import { useModalFocus } from '../modalView';
import { BESIDE_MODALS_ATTR, useInert } from '../outOfReach';

// Happy DOM lays nothing out: every element counts as drawn.
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'getClientRects', { configurable: true, value: () => [{}] });
});
afterEach(cleanup);

/** Renders as the app is: into the page's root element, with the framework's modals in portals beside it. */
const render = (ui: ReactNode) => {
  const root = document.body.appendChild(document.createElement('div'));
  root.id = 'root';
  return renderInBody(ui, { container: root });
};

/** A modal as the framework draws one: a modal root holding a backdrop and the dialog. */
function Sheet({ id, open, children }: { id: string; open: boolean; children?: ReactNode }) {
  const dialog = useRef<HTMLDivElement>(null);
  useModalFocus(open, () => dialog.current);
  if (!open) return null;
  return (
    <div aria-modal="true" data-testid={id + '-layer'}>
      <button>{id}-backdrop</button>
      <div ref={dialog} role="dialog">
        {children ?? <button>{id}-first</button>}
        <button>{id}-last</button>
      </div>
    </div>
  );
}

const byText = (text: string) => Array.from(document.querySelectorAll<HTMLElement>('button, input')).find((b) => b.textContent === text || b.getAttribute('aria-label') === text)!;
const focused = () => document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label') || document.activeElement?.tagName;
const state = (testId: string) => {
  const el = document.querySelector(`[data-testid="${testId}"]`)!;
  return { inert: el.hasAttribute('inert'), hidden: el.getAttribute('aria-hidden') === 'true' };
};

function Page({ open, tiles = ['t1', 't2', 't3'], sheet, mounted = true }: { open: boolean; tiles?: string[]; sheet?: ReactNode; mounted?: boolean }) {
  return (
    <>
      <div data-testid="screen">
        <button>projects</button>
        {tiles.length > 0 && (
          <div data-testid="column">
            {tiles.map((t) => (
              <div key={t}>
                <button>{t}</button>
              </div>
            ))}
          </div>
        )}
      </div>
      <div data-testid="hidden-screen" aria-hidden="true" inert>
        <button>calendar control</button>
      </div>
      <div data-testid="toasts" {...{ [BESIDE_MODALS_ATTR]: '' }} role="status" />
      {mounted && (
        <Sheet id="sheet" open={open}>
          {sheet}
        </Sheet>
      )}
    </>
  );
}

describe('focus around a modal', () => {
  it.each([
    { way: 'closed', end: (r: (ui: ReactNode) => void) => r(<Page open={false} />) },
    { way: 'unmounted', end: (r: (ui: ReactNode) => void) => r(<Page open mounted={false} />) },
  ])('moves in on opening, hides the rest but the live region, and when $way gives it all back', ({ end }) => {
    const view = render(<Page open={false} />);
    act(() => byText('t2').focus());
    view.rerender(<Page open />);
    expect(focused()).toBe('sheet-first');
    expect([state('screen'), state('hidden-screen'), state('toasts'), state('sheet-layer')]).toEqual([
      { inert: true, hidden: true },
      { inert: true, hidden: true },
      { inert: false, hidden: false },
      { inert: false, hidden: false },
    ]);
    end(view.rerender);
    expect(focused()).toBe('t2');
    expect(document.querySelector('[inert]:not([data-testid="hidden-screen"])')).toBeNull();
    // What was hidden before the modal stays so.
    expect(state('hidden-screen')).toEqual({ inert: true, hidden: true });
  });

  it('a modal in a portal of its own keeps its backdrop and the framework’s focus trap, which cannot take the focus back as it fades out', () => {
    // The framework draws a modal into a body child of its own, which stays drawn while it fades out.
    const portal = document.body.appendChild(document.createElement('div'));
    function Portaled({ open }: { open: boolean }) {
      const dialog = useRef<HTMLDivElement>(null);
      useModalFocus(open, () => dialog.current);
      return (
        <div data-testid="trap">
          <div tabIndex={0}>bracket</div>
          <div aria-modal="true">
            <button>backdrop</button>
            <div ref={dialog} role="dialog">
              <button>inside</button>
            </div>
          </div>
        </div>
      );
    }
    render(<button>opener</button>);
    const modal = renderInBody(<Portaled open={false} />, { container: portal });
    act(() => byText('opener').focus());
    modal.rerender(<Portaled open />);
    expect(focused()).toBe('inside');
    expect([byText('backdrop').closest('[inert]'), byText('opener').closest('[inert]')?.id]).toEqual([null, 'root']);
    modal.rerender(<Portaled open={false} />);
    expect(focused()).toBe('opener');
    expect(portal.hasAttribute('inert')).toBe(true);
    expect(document.getElementById('root')!.hasAttribute('inert')).toBe(false);
  });

  it('leaves the focus on a field inside that took it, and still remembers the opener', () => {
    const view = render(<Page open={false} />);
    act(() => byText('t1').focus());
    view.rerender(<Page open sheet={<input aria-label="name" autoFocus />} />);
    expect(focused()).toBe('name');
    view.rerender(<Page open={false} />);
    expect(focused()).toBe('t1');
  });

  it.each([
    { case: 'the opener is gone: the first tile of its column', tiles: ['t1', 't3'], back: 't1' },
    { case: 'its column is gone too: the first control of the page', tiles: [], back: 'projects' },
  ])('when $case', ({ tiles, back }) => {
    const view = render(<Page open={false} />);
    act(() => byText('t2').focus());
    view.rerender(<Page open />);
    view.rerender(<Page open tiles={tiles} />);
    view.rerender(<Page open={false} tiles={tiles} />);
    expect(focused()).toBe(back);
  });

  it('when the opener goes soon after the modal closed (its card moved away once the board reloads): the first tile of its column', async () => {
    const view = render(<Page open={false} />);
    act(() => byText('t2').focus());
    view.rerender(<Page open />);
    view.rerender(<Page open={false} />);
    expect(focused()).toBe('t2');
    view.rerender(<Page open={false} tiles={['t1', 't3']} />);
    await act(async () => {});
    expect(focused()).toBe('t1');
    // Once the focus has moved on, the watch is over.
    act(() => byText('t3').focus());
    view.rerender(<Page open={false} tiles={['t1']} />);
    await act(async () => {});
    expect(document.activeElement).toBe(document.body);
  });

  it('stacks: the inner modal gives back to its opener inside the outer one, which keeps the page hidden', () => {
    const ui = (outer: boolean, inner: boolean) => (
      <Page
        open={outer}
        sheet={
          <>
            <button>move</button>
            <Sheet id="inner" open={inner} />
          </>
        }
      />
    );
    const view = render(ui(false, false));
    act(() => byText('t3').focus());
    view.rerender(ui(true, false));
    act(() => byText('move').focus());
    view.rerender(ui(true, true));
    expect(focused()).toBe('inner-first');
    // The inner modal is inside the outer one here: all but its own layer is out of reach.
    expect(byText('move').closest('[inert]')).not.toBeNull();
    view.rerender(ui(true, false));
    expect(focused()).toBe('move');
    expect(byText('move').closest('[inert]')).toBeNull();
    expect(state('screen')).toEqual({ inert: true, hidden: true });
    view.rerender(ui(false, false));
    expect(focused()).toBe('t3');
    expect(state('screen')).toEqual({ inert: false, hidden: false });
  });

  it('a modal opened from a row of another that has closed since gives back to that one’s opener', () => {
    const ui = (list: boolean, sheet: boolean) => (
      <>
        <button>+3</button>
        <Sheet id="list" open={list}>
          <button>row</button>
        </Sheet>
        <Sheet id="card" open={sheet} />
      </>
    );
    const view = render(ui(false, false));
    act(() => byText('+3').focus());
    view.rerender(ui(true, false));
    act(() => byText('row').focus());
    // Choosing the row closes the list and opens the card in one go.
    view.rerender(ui(false, true));
    expect(focused()).toBe('card-first');
    view.rerender(ui(false, false));
    expect(focused()).toBe('+3');
  });

  it('leaves the focus in a modal opened over it, which keeps the page hidden', () => {
    const ui = (a: boolean, b: boolean) => (
      <>
        <button>opener</button>
        <Sheet id="a" open={a} />
        <Sheet id="b" open={b} />
      </>
    );
    const view = render(ui(false, false));
    act(() => byText('opener').focus());
    view.rerender(ui(true, false));
    view.rerender(ui(true, true));
    expect(focused()).toBe('b-first');
    view.rerender(ui(false, true));
    expect(focused()).toBe('b-first');
    expect(byText('opener').closest('[inert]')).not.toBeNull();
    view.rerender(ui(false, false));
    expect(focused()).toBe('opener');
    expect(document.querySelector('[inert], [aria-hidden]')).toBeNull();
  });

  it('makes a layer still drawn as it closes (fading out) inert, and gives it back when it opens again', () => {
    function Fading({ open }: { open: boolean }) {
      const dialog = useRef<HTMLDivElement>(null);
      useModalFocus(open, () => dialog.current);
      return (
        <div ref={dialog} aria-modal="true" data-testid="fading">
          <button>inside</button>
        </div>
      );
    }
    const ui = (open: boolean) => (
      <>
        <button>opener</button>
        <Fading open={open} />
      </>
    );
    const view = render(ui(false));
    act(() => byText('opener').focus());
    view.rerender(ui(true));
    expect(focused()).toBe('inside');
    view.rerender(ui(false));
    expect(focused()).toBe('opener');
    expect(state('fading')).toEqual({ inert: true, hidden: false });
    view.rerender(ui(true));
    expect(state('fading').inert).toBe(false);
    expect(focused()).toBe('inside');
  });
});

describe('out of reach while not shown', () => {
  it('a hidden page is inert and given back once shown', () => {
    function Pane({ shown }: { shown: boolean }) {
      const root = useRef<HTMLDivElement>(null);
      useInert(root, !shown);
      return <div ref={root} data-testid="pane" />;
    }
    const view = render(<Pane shown={false} />);
    expect(state('pane').inert).toBe(true);
    view.rerender(<Pane shown />);
    expect(state('pane').inert).toBe(false);
  });
});
