import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { setPageLocale } from '../../i18n/locale';
import { expectNoCapitalsInNames } from '../../test/a11y';
import type { AppState } from '../../lib/appState';
import { type StatusPanelProps, StatusPanel } from './StatusPanel';

function renderPanel(props: Partial<StatusPanelProps> = {}) {
  const actions = { onOpenSettings: vi.fn(), onOpenHistory: vi.fn(), onPreview: vi.fn(), onPause: vi.fn() };
  render(<StatusPanel idleSeconds={0} nags={0} focusTime={0} isPaused={false} streak={null} {...actions} {...props} />);
  return actions;
}

const tile = (label: string) => within(screen.getByRole('region', { name: 'Counters' })).getByRole('group', { name: label });


describe('StatusPanel', () => {
  it('shows the running look with the idle time and the counters', () => {
    renderPanel({ idleSeconds: 86_399, nags: 3, focusTime: 3600 });
    expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    expect(screen.getByText('Watching you...')).toBeInTheDocument();
    expect(screen.getByText('Idle for 23:59:59')).toBeInTheDocument();
    expect(within(tile('Nags')).getByText('3')).toBeInTheDocument();
    expect(within(tile('Focus')).getByText('1.0h')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Pause Session' })).toBeInTheDocument();
    expect(screen.getByRole('contentinfo')).toHaveTextContent('Hoonk v0.1.0 – Beta');
  });

  // WebKitGTK runs its display link for a text node edited in place once a second: the texts that tick are
  // replaced instead. Each change is a new node with the new text, the element around it stays.
  it('puts a new text node in for each second of the idle clock and of the focus counter', () => {
    const actions = { onOpenSettings: vi.fn(), onOpenHistory: vi.fn(), onPreview: vi.fn(), onPause: vi.fn() };
    const panel = (second: number) => (
      <StatusPanel idleSeconds={second} nags={0} focusTime={second} isPaused={false} streak={null} {...actions} />
    );
    const { rerender } = render(panel(5));
    const clock = screen.getByText('Idle for 00:00:05');
    const focus = within(tile('Focus')).getByText('5s');
    const [clockText, focusText] = [clock.firstChild, focus.firstChild];
    rerender(panel(6));
    expect(screen.getByText('Idle for 00:00:06')).toBe(clock);
    expect(within(tile('Focus')).getByText('6s')).toBe(focus);
    expect(clock.childNodes).toHaveLength(1);
    expect(clock.firstChild).not.toBe(clockText);
    expect(focus.firstChild).not.toBe(focusText);
  });

  it("writes every counter in the page's digits", () => {
    setPageLocale('ar-EG');
    try {
      renderPanel({ nags: 3, focusTime: 1, streak: 0 });
      expect(within(tile('Nags')).getByText('٣')).toBeInTheDocument();
      expect(tile('Focus')).toHaveTextContent('١');
      expect(tile('Streak')).toHaveTextContent('٠');
    } finally {
      setPageLocale(undefined);
    }
  });

  it('shows the paused look at once, whatever idle time it was given', () => {
    renderPanel({ idleSeconds: 360_000, isPaused: true });
    expect(screen.getByRole('heading', { name: 'System Paused' })).toBeInTheDocument();
    expect(screen.getByText('Monitoring Disabled')).toBeInTheDocument();
    expect(screen.getByText('Timer inactive')).toBeInTheDocument();
    expect(screen.queryByText(/Idle for/)).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Resume Monitoring' })).toBeInTheDocument();
  });

  // An end no clock can show (a hand-edited file, a pause from another program) still leaves a panel to use.
  it.each([9e15, Number.MAX_SAFE_INTEGER, Number.NaN])('shows a pause whose end is no showable instant (%d) as paused', (pausedUntil) => {
    renderPanel({ isPaused: true, pausedUntil });
    expect(screen.getByRole('heading', { name: 'System Paused' })).toBeInTheDocument();
    expect(screen.getByText('Timer inactive')).toBeInTheDocument();
  });

  it.each([
    ['Settings', 'onOpenSettings'],
    ['History', 'onOpenHistory'],
    ['Listen Sound', 'onPreview'],
    ['Pause Session', 'onPause'],
  ] as const)('"%s" calls %s', async (name, action) => {
    const actions = renderPanel();
    await userEvent.click(screen.getByRole('button', { name }));
    expect(actions[action]).toHaveBeenCalledOnce();
  });

  it.each([
    [null, '–'],
    [0, '0d'],
    [1, '1d'],
    [365, '365d'],
  ])('shows a streak of %s as "%s"', (streak, shown) => {
    renderPanel({ streak });
    expect(within(tile('Streak')).getByText(shown)).toBeInTheDocument();
  });

  // Each state has its heading, its light and its line; the reason and the alarm count beside the heading.
  it.each([
    ['watching, not idle', { state: 'watching', threshold: 180, repeat: true }, 0, 'Current Status', 'Watching you...', 'Alarm after 3 min idle'],
    ['watching, idle', { state: 'watching', threshold: 180, repeat: true }, 135, 'Current Status', 'Watching you...', 'Alarm in 45 s'],
    ['sounding', { state: 'sounding', threshold: 180, alarm: 2, limit: 5 }, 400, 'Alarm Sounding', 'Come back!', 'Alarm 2 of 5'],
    ['sounding, no limit', { state: 'sounding', threshold: 180, alarm: 3, limit: null }, 600, 'Alarm Sounding', 'Come back!', 'The alarm sounded 3 times'],
    ['in a call', { state: 'quiet', threshold: 180, reason: { kind: 'call', appId: 'zoom', appName: 'Zoom' } }, 0, 'Quiet for Now', 'Holding the alarm', 'Quiet: in a call (Zoom)'],
    ['repeat limit', { state: 'quiet', threshold: 180, reason: { kind: 'repeat-limit', count: 1 } }, 500, 'Quiet for Now', 'Holding the alarm', 'Stopped after 1 alarm'],
    ['outside hours', { state: 'quiet', threshold: 180, reason: { kind: 'outside-hours', until: null } }, 5, 'Quiet for Now', 'Holding the alarm', 'Outside working hours'],
  ] as const)('%s: its heading, status and line', (_, state, idleSeconds, heading, status, line) => {
    renderPanel({ state: state as AppState, idleSeconds });
    expect(screen.getByRole('heading', { name: heading })).toBeInTheDocument();
    expect(screen.getByText(status)).toBeInTheDocument();
    expect(screen.getByText(line)).toBeInTheDocument();
  });

  it('shows what keeps Hoonk quiet in two lines at most, the whole text kept for a long name, and hides it while paused', () => {
    const appName = 'Extraordinarily Long Application Name For Video Conferencing';
    const line = `Quiet: ${appName} is playing video`;
    renderPanel({
      state: { state: 'quiet', threshold: 180, reason: { kind: 'inhibitor', appName, detail: 'Playing video' } },
      quietNote: 'The desktop holds the idle time at zero while Spotify keeps the screen awake.',
    });
    const reason = screen.getByRole('status');
    expect(reason).toHaveTextContent(line);
    expect(reason).toHaveAttribute('title', line);
    expect(reason).toHaveClass('line-clamp-2', 'text-ellipsis');
    expect(screen.getByText(/holds the idle time at zero/)).toBeInTheDocument();
  });

  it('says nothing of quiet while paused', () => {
    renderPanel({ isPaused: true, state: { state: 'paused', threshold: 180, until: null }, quietNote: 'note' });
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    expect(screen.queryByText('note')).not.toBeInTheDocument();
  });

  describe('for screen readers', () => {
    it.each([
      ['running', { idleSeconds: 14 }, 'Current Status', 'Idle for 00:00:14', 'Pause Session'],
      ['paused', { isPaused: true }, 'System Paused', 'Timer inactive', 'Resume Monitoring'],
      ['paused until', { isPaused: true, pausedUntil: Date.now() + 3_600_000 }, 'System Paused', /^Paused until /, 'Resume Monitoring'],
    ] as const)('%s: the readout is a paragraph, names in their own case', (_, props, heading, line, pill) => {
      const { container } = render(
        <StatusPanel idleSeconds={0} nags={0} focusTime={0} isPaused={false} streak={null} onOpenSettings={vi.fn()} onOpenHistory={vi.fn()} onPreview={vi.fn()} onPause={vi.fn()} {...props} />,
      );
      expect(screen.getByRole('heading', { level: 1, name: heading })).toBeInTheDocument();
      // WebKitGTK drops text that sits straight in a flex box; a paragraph keeps it.
      expect(screen.getByText(line).tagName).toBe('P');
      expect(screen.getByRole('button', { name: pill })).toBeInTheDocument();
      expectNoCapitalsInNames(container);
      for (const svg of container.querySelectorAll('svg')) expect(svg.closest('[aria-hidden="true"]')).not.toBeNull();
    });

    it('reads each counter as a group named by its label, with its value', () => {
      renderPanel({ nags: 7, focusTime: 5400, streak: 4 });
      const counters = within(screen.getByRole('region', { name: 'Counters' })).getAllByRole('group');
      expect(counters.map((group) => [group.getAttribute('aria-label'), group.querySelector('p:not([aria-hidden])')?.textContent])).toEqual([
        ['Nags', '7'],
        ['Focus', '1.5h'],
        ['Streak', '4d'],
      ]);
    });

    it('names the History button once, with no tooltip left over the next view', () => {
      renderPanel();
      const history = screen.getByRole('button', { name: 'History' });
      expect(history).not.toHaveAttribute('title');
      expect(history).not.toHaveAccessibleDescription();
    });
  });
});
