import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('@expo/vector-icons', () => ({
  Feather: ({ name }: { name: string }) => <span data-icon={name} />,
  Ionicons: ({ name }: { name: string }) => <span data-icon={name} />,
  MaterialCommunityIcons: ({ name }: { name: string }) => <span data-icon={name} />,
}));
const opened: string[] = [];
vi.mock('../../../lib/links', () => ({ ouvrirLien: async (u: string) => void opened.push(u) }));

import i18n from '../../../i18n';
import { lightColors } from '../../../lib/theme';
import { MarkdownView } from '../MarkdownView';
import { CalendarPicker } from '../CalendarPicker';
import { StopwatchBadge } from '../StopwatchBadge';
import { wheelPull, PULL_THRESHOLD } from '../../PullToRefresh';

const savedTz = process.env.TZ;
process.env.TZ = 'Europe/Paris';

beforeEach(async () => {
  opened.length = 0;
  await i18n.changeLanguage('en');
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
afterAll(() => {
  process.env.TZ = savedTz;
});

describe('MarkdownView', () => {
  const md = (text: string) => render(<MarkdownView text={text} colors={lightColors} serverUrl="http://srv.example:8080" />).container;

  it('renders GitHub tables, lists and emphasis', () => {
    const root = md('| a | b |\n|---|---|\n| 1 | 2 |\n\n- ~~old~~ **new**');
    expect(root.querySelectorAll('table td')).toHaveLength(2);
    expect(root.querySelector('li del')?.textContent).toBe('old');
    expect(root.querySelector('li strong')?.textContent).toBe('new');
  });

  it('never renders raw HTML', () => {
    const root = md('<b id="raw">x</b>\n\n<script>window.__ran = 1</script><iframe src="https://e.example"></iframe>');
    expect(root.querySelector('#raw, script, iframe')).toBeNull();
  });

  it.each([
    ['https://example.org/x', 'https://example.org/x'],
    ['mailto:a@example.org', 'mailto:a@example.org'],
    ['mailto:a@example.org?subject=Hi&attach=/etc/passwd', 'mailto:a@example.org?subject=Hi'],
    ['tel:+331', 'tel:+331'],
    ['javascript:alert(1)', null],
    ['data:text/html,hi', null],
    ['/tasks', null],
  ])('a link to %s opens %s', (href, want) => {
    const root = md(`[go](${href})`);
    const a = root.querySelector('a')!;
    expect(a.hasAttribute('href')).toBe(false);
    const ev = new MouseEvent('click', { bubbles: true, cancelable: true });
    a.dispatchEvent(ev);
    expect(ev.defaultPrevented).toBe(true);
    expect(opened).toEqual(want ? [want] : []);
  });

  it.each([
    ['https://img.example/a.png', 'https://img.example/a.png'],
    ['/api/attachments/a1/download', 'http://srv.example:8080/api/attachments/a1/download'],
    ['javascript:alert(1)', null],
    ['file:///etc/x.png', null],
  ])('an image from %s loads from %s', (src, want) => {
    const img = md(`![pic](${src})`).querySelector('img');
    expect(img?.getAttribute('src') ?? null).toBe(want);
  });
});

describe('CalendarPicker', () => {
  const dayButtons = (root: HTMLElement) => Array.from(root.querySelectorAll('[role="button"][aria-label]')).filter((e) => /^\d+ /.test(e.getAttribute('aria-label')!));

  it('lays out 42 cells from Monday and saves a pressed day at local noon', () => {
    const onChange = vi.fn();
    const value = new Date(2024, 1, 10, 12).getTime();
    const view = render(<CalendarPicker value={value} onChange={onChange} onClear={vi.fn()} onCancel={vi.fn()} />);
    expect(view.getByTestId('calendar-month').textContent).toBe('February 2024');
    const cells = Array.from(view.getByTestId('calendar-grid').children);
    expect(cells).toHaveLength(42);
    // 1 February 2024 is a Thursday: three blanks, then the 29 days of a leap February.
    expect(cells.slice(0, 3).every((c) => c.textContent === '')).toBe(true);
    expect(cells[3].textContent).toBe('1');
    expect(cells[31].textContent).toBe('29');
    expect(dayButtons(view.container)).toHaveLength(29);
    fireEvent.click(view.getByLabelText('29 February 2024'));
    const saved = onChange.mock.calls[0][0] as number;
    const d = new Date(saved);
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()]).toEqual([2024, 1, 29, 12, 0]);
    expect(view.getByLabelText('29 February 2024').getAttribute('aria-pressed')).toBe('true');
  });

  it('wraps from January to December of the year before, and offers Clear only with a value', () => {
    const onClear = vi.fn();
    const view = render(<CalendarPicker value={new Date(2026, 0, 5, 12).getTime()} onChange={vi.fn()} onClear={onClear} onCancel={vi.fn()} />);
    fireEvent.click(view.getByLabelText('Previous month'));
    expect(view.getByTestId('calendar-month').textContent).toBe('December 2025');
    fireEvent.click(view.getByText('Clear'));
    expect(onClear).toHaveBeenCalledTimes(1);
    cleanup();
    const none = render(<CalendarPicker value={null} onChange={vi.fn()} onClear={vi.fn()} onCancel={vi.fn()} />);
    expect(none.queryByText('Clear')).toBeNull();
    expect(none.queryByText('Confirm')).toBeNull();
  });
});

describe('StopwatchBadge', () => {
  it('shows 1:02:05 for a run started 3,725 s ago and counts on each second', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-12-16T10:00:00Z'));
    const view = render(<StopwatchBadge total={0} startedAt={Date.now() - 3725_000} />);
    expect(view.getByTestId('stopwatch-badge').textContent).toContain('1:02:05');
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(view.getByTestId('stopwatch-badge').textContent).toContain('1:02:07');
  });

  it('stops ticking out of sight and shows the right time when seen again', () => {
    let report: (visible: boolean) => void = () => {};
    const real = globalThis.IntersectionObserver;
    globalThis.IntersectionObserver = class {
      constructor(cb: (entries: { isIntersecting: boolean }[]) => void) {
        report = (visible) => cb([{ isIntersecting: visible }]);
      }
      observe() {}
      disconnect() {}
    } as unknown as typeof IntersectionObserver;
    try {
      vi.useFakeTimers();
      vi.setSystemTime(new Date('2026-12-16T10:00:00Z'));
      const view = render(<StopwatchBadge total={60} startedAt={Date.now()} />);
      const text = () => view.getByTestId('stopwatch-badge').textContent;
      act(() => report(false));
      const renders = vi.getTimerCount();
      act(() => {
        vi.advanceTimersByTime(5000);
      });
      expect(renders).toBe(0);
      expect(text()).toContain('01:00');
      act(() => report(true));
      expect(text()).toContain('01:05');
      act(() => {
        vi.advanceTimersByTime(1000);
      });
      expect(text()).toContain('01:06');
    } finally {
      globalThis.IntersectionObserver = real;
    }
  });
});

describe('wheel pull', () => {
  it.each([
    [0, -30, 30],
    [30, -50, 80],
    [80, -200, PULL_THRESHOLD * 1.5],
    [50, 10, 0],
  ])('from %i with deltaY %i → %i', (from, dy, to) => expect(wheelPull(from, dy)).toBe(to));
});
