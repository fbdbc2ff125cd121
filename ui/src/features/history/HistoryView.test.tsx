import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { formatDuration } from '../../lib/duration';
import type { Stretch } from '../../lib/history';
import { formatClock } from '../../lib/localDay';
import { expectNoCapitalsInNames } from '../../test/a11y';
import { fails, fakeBackend } from '../../test/fakeBackend';
import { HistoryReporter } from '../../app/historyReporter';
import HistoryView, { type HistoryViewProps } from './HistoryView';

vi.mock('../../lib/invoke');

// Wednesday 16 December 2026, 15:00 local time.
const NOW = new Date(2026, 11, 16, 15, 0).getTime();
const at = (hours: number, minutes = 0, day = 16) => new Date(2026, 11, day, hours, minutes).getTime();
const stretch = (state: Stretch['state'], start: number, end: number): Stretch => ({ state, start, end, utcOffset: 0 });
/** Text as the page shows it, with the no-break spaces of durations. */
const d = (seconds: number) => formatDuration(seconds);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});

afterEach(() => {
  vi.useRealTimers();
});

function renderView(props: Partial<HistoryViewProps> = {}) {
  const onBack = vi.fn();
  render(<HistoryView onBack={onBack} keepHistory {...props} />);
  return { onBack, user: userEvent.setup() };
}

const figure = (label: string) => screen.getByText(label, { selector: 'dt span' }).closest('dt')!.nextElementSibling;
/** The line under the strip that tells the segment under the pointer or the focus. */
const told = (text: string) => screen.getByText((_, element) => element?.tagName === 'P' && element.textContent === text);
const bar = (name: RegExp) => within(screen.getByRole('group', { name: 'Focus time per day' })).getByRole('button', { name });

describe('HistoryView', () => {
  it('reads in its own case, names each bar once, and keeps its texts out of flex rows', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = { focusSeconds: 3600, nags: 2, awaySeconds: 60, longestActiveSeconds: 600 };
    backend.state.history.details['2026-12-16'] = { stretches: [stretch('active', at(9), at(10))], nags: [{ at: at(9, 30), utcOffset: 0 }] };
    renderView();
    await waitFor(() => expect(figure('Focus')).toHaveTextContent('1 h 00 min'));
    expect(screen.getByRole('heading', { level: 2, name: 'This week' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 2, name: 'Today’s timeline' })).toBeInTheDocument();
    expectNoCapitalsInNames(document.body);
    for (const day of within(screen.getByRole('group', { name: 'Focus time per day' })).getAllByRole('button')) {
      expect(day).not.toHaveAttribute('title');
      expect(day).not.toHaveAccessibleDescription();
    }
    // WebKitGTK leaves text that sits straight in a flex box out of what screen readers get.
    for (const item of within(screen.getByRole('list', { name: 'Colours' })).getAllByRole('listitem')) {
      expect(item.className).not.toMatch(/\bflex\b/);
    }
    for (const term of document.querySelectorAll('dt')) expect(term.className).not.toMatch(/\bflex\b/);
  });

  it('shows an empty history as zeros, an empty week and an empty day, with the focus on its heading', async () => {
    const backend = fakeBackend();
    renderView();
    expect(screen.getByRole('heading', { name: 'History', level: 1 })).toHaveFocus();
    await waitFor(() => expect(figure('Focus')).toHaveTextContent('0 min'));
    expect(figure('Nags')).toHaveTextContent('0');
    expect(figure('Away')).toHaveTextContent('0 min');
    expect(figure('Longest stretch')).toHaveTextContent('0 min');
    const bars = within(screen.getByRole('group', { name: 'Focus time per day' })).getAllByRole('button');
    expect(bars).toHaveLength(7);
    expect(bars.at(-1)).toHaveAccessibleName(/^Today, .*: 0\smin focus, 0 nags$/);
    expect(bars.at(-1)).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByText('Nothing recorded on this day yet.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Next week' })).toHaveAttribute('aria-disabled', 'true');
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(backend.calls('load_history_days')).toEqual([{ from: '2026-12-10', to: '2026-12-16', today: '2026-12-16' }]);
    expect(backend.calls('load_history_day')).toEqual([{ date: '2026-12-16' }]);
  });

  it('shows one day: its figures, its timeline told on focus and hover, and its nags', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = {
      focusSeconds: 36_000,
      nags: 99,
      awaySeconds: 1800,
      longestActiveSeconds: 3600,
    };
    const stretches = [
      stretch('active', at(9), at(10)),
      stretch('away', at(10), at(10, 30)),
      stretch('paused', at(12), at(12, 30)),
      stretch('present', at(13), at(13, 10)),
    ];
    backend.state.history.details['2026-12-16'] = { stretches, nags: [{ at: at(10, 3), utcOffset: 0 }] };
    const { user } = renderView();

    await waitFor(() => expect(figure('Focus')).toHaveTextContent('10 h 00 min'));
    expect(figure('Nags')).toHaveTextContent('99');
    expect(figure('Away')).toHaveTextContent('30 min');
    expect(figure('Longest stretch')).toHaveTextContent('1 h 00 min');
    expect(bar(/^Today/)).toHaveAccessibleName(/10\sh 00\smin focus, 99 nags$/);

    const names = [
      `At the machine, ${formatClock(at(9))} – ${formatClock(at(10))}, ${d(3600)}`,
      `Away, ${formatClock(at(10))} – ${formatClock(at(10, 30))}, ${d(1800)}`,
      `Paused, ${formatClock(at(12))} – ${formatClock(at(12, 30))}, ${d(1800)}`,
      `Present without input, ${formatClock(at(13))} – ${formatClock(at(13, 10))}, ${d(600)}`,
    ];
    const segments = await screen.findAllByRole('img');
    expect(segments.map((segment) => segment.getAttribute('aria-label'))).toEqual(names);
    // One stop in the tab order; arrows, Home and End move along the strip and say where they are.
    expect(segments.map((segment) => segment.getAttribute('tabindex'))).toEqual(['0', '-1', '-1', '-1']);
    segments[0]?.focus();
    await user.keyboard('{ArrowRight}');
    expect(segments[1]).toHaveFocus();
    expect(told(names[1]!)).toBeInTheDocument();
    await user.keyboard('{End}');
    expect(segments[3]).toHaveFocus();
    await user.keyboard('{ArrowRight}{Home}');
    expect(segments[0]).toHaveFocus();
    await user.hover(segments[2]!);
    expect(told(names[2]!)).toBeInTheDocument();
  });

  it('steps through weeks with gaps and shows the day a bar chooses', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-12'] = { focusSeconds: 4500, nags: 1 };
    backend.state.history.days['2026-12-05'] = { focusSeconds: 600, nags: 3 };
    backend.state.history.details['2026-12-05'] = { stretches: [stretch('active', at(8, 0, 5), at(8, 10, 5))], nags: [] };
    const { user } = renderView();

    await waitFor(() => expect(bar(/\b12\b.*: 1\sh 15\smin focus, 1 nag$/)).toBeInTheDocument());
    expect(bar(/\b11\b.*: 0\smin focus, 0 nags$/)).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Previous week' }));
    await waitFor(() => expect(bar(/\b5\b.*: 10\smin focus, 3 nags$/)).toBeInTheDocument());
    expect(backend.calls('load_history_days').at(-1)).toEqual({ from: '2026-12-03', to: '2026-12-09', today: '2026-12-16' });
    // Today's figures stay at the top while an earlier week shows.
    expect(figure('Focus')).toHaveTextContent('0 min');

    await user.click(bar(/\b5\b/));
    expect(bar(/\b5\b/)).toHaveAttribute('aria-pressed', 'true');
    expect(await screen.findByRole('img', { name: /^At the machine, .*, 10\smin$/ })).toBeInTheDocument();
    expect(backend.calls('load_history_day').at(-1)).toEqual({ date: '2026-12-05' });

    await user.click(screen.getByRole('button', { name: 'Next week' }));
    await waitFor(() => expect(bar(/^Today/)).toHaveAttribute('aria-pressed', 'true'));
    // The step that reaches this week leaves the focus where it was, on a button that now says it is unavailable.
    expect(screen.getByRole('button', { name: 'Next week' })).toHaveAttribute('aria-disabled', 'true');
    expect(screen.getByRole('button', { name: 'Next week' })).toHaveFocus();
  });

  it('gives both pictures as tables with the same numbers, shown on request', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-15'] = {
      focusSeconds: 7500,
      nags: 2,
      awaySeconds: 600,
      longestActiveSeconds: 3000,
      presentSeconds: { call: 2400, locked: 600 },
    };
    backend.state.history.details['2026-12-16'] = {
      stretches: [stretch('active', at(9), at(9, 45))],
      nags: [{ at: at(9, 20), utcOffset: 0 }],
    };
    const { user } = renderView();

    const week = await screen.findByRole('table', { name: /^Week/ });
    await waitFor(() => expect(within(week).getAllByRole('row')).toHaveLength(8));
    const tuesday = within(week).getByRole('rowheader', { name: /15/ }).closest('tr')!;
    expect(within(tuesday).getAllByRole('cell').map((cell) => cell.textContent)).toEqual([
      d(7500),
      '2',
      d(600),
      d(3000),
      d(3000),
    ]);
    const day = screen.getByRole('table', { name: /^Timeline/ });
    await waitFor(() => expect(within(day).getAllByRole('row')).toHaveLength(3));
    expect(within(day).getAllByRole('row')[2]).toHaveTextContent(`${formatClock(at(9, 20))}Nag`);

    const toggle = screen.getByRole('button', { name: 'Show the numbers' });
    expect(week.parentElement).toHaveClass('sr-only');
    await user.click(toggle);
    expect(toggle).toHaveAttribute('aria-expanded', 'true');
    expect(week.parentElement).not.toHaveClass('sr-only');
  });

  it('asks before clearing, clears only on confirmation and reads the empty history again', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = { focusSeconds: 600, nags: 1 };
    const { user } = renderView();
    await waitFor(() => expect(figure('Focus')).toHaveTextContent('10 min'));

    const clear = screen.getByRole('button', { name: 'Clear history' });
    await user.click(clear);
    const dialog = screen.getByRole('alertdialog', { name: 'Clear all history?' });
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toHaveFocus();
    await user.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(clear).toHaveFocus();

    await user.click(clear);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(backend.calls('clear_history')).toEqual([]);

    await user.click(clear);
    await user.click(screen.getByRole('button', { name: 'Clear all' }));
    expect(backend.calls('clear_history')).toEqual([{}]);
    expect(await screen.findByRole('status')).toHaveTextContent('History cleared');
    expect(clear).toHaveFocus();
    await waitFor(() => expect(figure('Focus')).toHaveTextContent('0 min'));
    expect(figure('Nags')).toHaveTextContent('0');
  });

  it('says so when clearing fails, and keeps what it showed', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const backend = fakeBackend({ clear_history: fails('database is locked') });
    backend.state.history.days['2026-12-16'] = { nags: 4 };
    const { user } = renderView();
    await waitFor(() => expect(figure('Nags')).toHaveTextContent('4'));
    await user.click(screen.getByRole('button', { name: 'Clear history' }));
    await user.click(screen.getByRole('button', { name: 'Clear all' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not clear the history: database is locked');
    expect(figure('Nags')).toHaveTextContent('4');
  });

  it.each<[string, () => unknown, 'status' | 'alert' | null, string]>([
    ['the path it was written to', () => ({ path: '/home/u/hoonk-history.csv' }), 'status', 'Written to /home/u/hoonk-history.csv'],
    ['nothing on cancel', () => null, null, ''],
    ['the error', fails('Permission denied'), 'alert', 'Could not export the history: Permission denied'],
  ])('exports CSV and shows %s', async (_, reply, role, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const backend = fakeBackend({ export_history: reply });
    const { user } = renderView();
    await user.click(screen.getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(backend.calls('export_history')).toEqual([{}]));
    if (role) {
      expect(await screen.findByRole(role)).toHaveTextContent(text);
    } else {
      await waitFor(() =>
        expect(screen.getByRole('button', { name: 'Export CSV' })).not.toHaveAttribute('aria-disabled', 'true'),
      );
      expect(screen.queryByRole('status')).not.toBeInTheDocument();
      expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    }
  });

  it.each([
    ['the setting is off', false, true, null, '“Keep a history” is off in the settings. What was kept before stays here.'],
    ['the back end says it is off', true, false, 'off', '“Keep a history” is off in the settings.'],
    ['the database cannot be written', true, false, 'the disk is full', 'History is not being kept: the disk is full.'],
  ])('says history is not kept when %s, and still shows what exists', async (_, keepHistory, recording, reason, text) => {
    const backend = fakeBackend();
    Object.assign(backend.state.history, { recording, reason });
    backend.state.history.days['2026-12-16'] = { focusSeconds: 120 };
    renderView({ keepHistory });
    expect(await screen.findByRole('status')).toHaveTextContent(text);
    await waitFor(() => expect(figure('Focus')).toHaveTextContent('2 min'));
  });

  it.each([
    [{ kept: false, reason: 'disk-full' }, 'History is not being kept: the disk is full. It starts again by itself once there is room.'],
    [{ kept: false, reason: 'read-only' }, 'History is not being kept: its file cannot be written (read-only).'],
    [{ kept: false, reason: 'locked' }, 'History is not being kept: another program holds its file.'],
    [{ kept: false, reason: 'cannot-open' }, 'History is not being kept: its file cannot be opened.'],
    [{ kept: false, reason: 'newer-version' }, 'History is not being kept: it was written by a newer Hoonk.'],
    [{ kept: false, reason: 'damaged' }, 'History is not being kept: its file is damaged.'],
    [{ kept: true, reason: null, again: true }, 'The history is being kept again.'],
  ])('says in words what the back end says of the history: %j', async (status, text) => {
    fakeBackend();
    renderView({ status });
    expect(await screen.findByRole('status')).toHaveTextContent(text);
  });

  it('explains what each of today\'s figures measures', async () => {
    fakeBackend();
    renderView();
    expect(await screen.findByText(/Focus counts the seconds with keyboard or mouse input/)).toBeInTheDocument();
  });

  it('sends what the page holds before reading, and draws the stretch under way up to now', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = { focusSeconds: 60, longestActiveSeconds: 600 };
    const order: string[] = [];
    const live = {
      flush: vi.fn(async () => {
        order.push('flush');
      }),
      openStretch: () => ({ state: 'active' as const, start: at(14) }),
    };
    backend.handlers.load_history_days = ((original) => (args) => (order.push('load'), original(args)))(
      backend.handlers.load_history_days!,
    );
    renderView({ live });
    expect(await screen.findByRole('img', { name: /^At the machine, .*, 1\sh 00\smin$/ })).toBeInTheDocument();
    // The stretch going on for an hour is today's longest so far.
    await waitFor(() => expect(figure('Longest stretch')).toHaveTextContent('1 h 00 min'));
    expect(order[0]).toBe('flush');
    expect(order).toContain('load');
  });

  it('starts today afresh from the moment of clearing: the stretch under way no longer reaches before it', async () => {
    fakeBackend();
    const clock = { at: at(14), mono: 0 };
    const live = new HistoryReporter({ send: async () => ({ recording: true, refused: [] }), clock: () => clock });
    live.handle({ type: 'tick', ...clock, idleSeconds: 0, threshold: 180 });
    Object.assign(clock, { at: NOW, mono: 3_600_000 });
    const { user } = renderView({ live });
    expect(await screen.findByRole('img', { name: /^At the machine, .*, 1\sh 00\smin$/ })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Clear history' }));
    await user.click(screen.getByRole('button', { name: 'Clear all' }));
    expect(await screen.findByRole('status')).toHaveTextContent('History cleared');
    await waitFor(() => expect(screen.queryByRole('img', { name: /^At the machine/ })).not.toBeInTheDocument());
    expect(live.openStretch()).toEqual({ state: 'active', start: NOW, lastInput: NOW });
  });

  it('shows time present without input as its own figure, by reason, and names each such stretch by its reason', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = { focusSeconds: 60, presentSeconds: { call: 2400, locked: 3600, unknown: 120 } };
    backend.state.history.details['2026-12-16'] = {
      stretches: [
        stretch('active', at(9), at(9, 15)),
        { ...stretch('present', at(9, 15), at(9, 55)), reason: 'call' },
        { ...stretch('present', at(12), at(13)), reason: 'locked' },
        { ...stretch('present', at(13), at(13, 2)), reason: null },
      ],
      nags: [],
    };
    renderView();
    await waitFor(() => expect(figure('Present without input')?.textContent).toBe(d(6120)));
    expect(figure('Focus')).toHaveTextContent('1 min');
    expect(within(screen.getByRole('list', { name: 'Present without input' })).getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      `In calls ${d(2400)}`,
      `Locked ${d(3600)}`,
      `Reason not recorded ${d(120)}`,
    ]);
    expect(screen.getByRole('img', { name: /^In a call, .*, 40\smin$/ })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: /^Screen locked, .*, 1\sh 00\smin$/ })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: /^Present without input, .*, 2\smin$/ })).toBeInTheDocument();
  });

  it('follows what the back end writes while open: a new nag and stretch show, and no figure of today steps back', async () => {
    const backend = fakeBackend();
    backend.state.history.days['2026-12-16'] = { focusSeconds: 600, nags: 0, awaySeconds: 0, longestActiveSeconds: 900 };
    renderView();
    await waitFor(() => expect(figure('Longest stretch')).toHaveTextContent('15 min'));
    const reads = backend.calls('load_history_days').length;
    expect(backend.listening('history-changed')).toBe(1);

    // An alarm was written, and an away stretch; a read racing the write saw less of the longest stretch.
    backend.state.history.days['2026-12-16'] = { focusSeconds: 610, nags: 1, awaySeconds: 180, longestActiveSeconds: 300 };
    backend.state.history.details['2026-12-16'] = {
      stretches: [stretch('away', at(14, 40), at(14, 43))],
      nags: [{ at: at(14, 43), utcOffset: 0 }],
    };
    act(() => backend.emit('history-changed', {}));
    await waitFor(() => expect(figure('Nags')).toHaveTextContent('1'));
    expect(figure('Away')).toHaveTextContent('3 min');
    expect(figure('Longest stretch')).toHaveTextContent('15 min');
    expect(await screen.findByRole('img', { name: /^Away, .*, 3\smin$/ })).toBeInTheDocument();
    expect(backend.calls('load_history_days').length).toBe(reads + 1);
  });

  it('says so when the history cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeBackend({ load_history_days: fails('Command load_history_days not found') });
    renderView();
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not read the history: Command load_history_days not found',
    );
  });

  it('goes back', async () => {
    fakeBackend();
    const { onBack, user } = renderView();
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(onBack).toHaveBeenCalledOnce();
  });
});
