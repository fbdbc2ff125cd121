import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { formatPauseEnd } from '../lib/pause';
import type { StoredSettings } from '../lib/settings';
import { fails, fakeBackend, pending } from '../test/fakeBackend';
import { AppRoot } from './AppRoot';

vi.mock('../lib/invoke');

type Backend = ReturnType<typeof fakeBackend>;

/** Answers the day's reads again as the fake back end does. */
const fakeBackendDay = (backend: Backend) =>
  void (backend.handlers.load_history_day = (args) => ({ date: args.date, stretches: [], nags: [] }));

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

/** `prepare` sets up the back end before the page's first call. Returns once the page has its settings (the
 * back end answers at once), where the monitor's first interval starts. */
async function startPage(prepare: (backend: ReturnType<typeof fakeBackend>) => void = () => {}) {
  const backend = fakeBackend();
  prepare(backend);
  const user = userEvent.setup({ delay: null });
  render(<AppRoot />);
  await act(async () => {});
  return { backend, user };
}

async function startOnStatus() {
  const started = await startPage();
  await advance(1200);
  return started;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('AppRoot', () => {
  it('shows the splash for 1200 ms while the monitor already runs, then the status panel and the window', async () => {
    const { backend } = await startPage();
    expect(screen.getByRole('heading', { name: 'HOOONK!' })).toBeInTheDocument();
    await advance(1000);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    expect(screen.getByRole('heading', { name: 'HOOONK!' })).toBeInTheDocument();
    expect(backend.calls('show_main_window')).toHaveLength(0);
    await advance(200);
    expect(screen.queryByRole('heading', { name: 'HOOONK!' })).not.toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    await advance(5000);
    expect(backend.calls('show_main_window')).toEqual([{}]);
  });

  it('pauses and resumes the monitor from the status panel', async () => {
    const { backend, user } = await startOnStatus();
    backend.state.idle = 65;
    await advance(1000);
    expect(screen.getByText('Idle for 00:01:05')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Pause Session' }));
    expect(screen.getByText('Timer inactive')).toBeInTheDocument();
    const reads = backend.calls('get_idle_time').length;
    await advance(3000);
    expect(backend.calls('get_idle_time')).toHaveLength(reads);

    await user.click(screen.getByRole('button', { name: 'Resume Monitoring' }));
    expect(screen.getByText('Idle for 00:00:00')).toBeInTheDocument();
    await advance(1000);
    expect(screen.getByText('Idle for 00:01:05')).toBeInTheDocument();
  });

  it('previews the active sound without counting a nag', async () => {
    const { backend, user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Listen Sound' }));
    await user.click(screen.getByRole('button', { name: 'Listen Sound' }));
    expect(backend.calls('play_sound')).toEqual([
      { name: 'hoooonk.mp3', volume: 100 },
      { name: 'hoooonk.mp3', volume: 100 },
    ]);
    expect(screen.getByRole('group', { name: 'Nags' })).toHaveTextContent('0');
  });

  // The back end says what became of each sound: an alarm nobody heard is said on the status panel until one is
  // heard, a preview's fate under "Listen Sound"; the first tick that finds the user back after an alarm lets the
  // back end take its notification away.
  it('says when the alarm or a preview could not be heard, and tells the back end when the user is back', async () => {
    const { backend } = await startOnStatus();
    backend.state.idle = 180;
    await advance(1000);
    act(() => backend.emit('play-result', { kind: 'alarm', ok: false, reason: 'no-output', detail: 'no device' }));
    expect(screen.getByText('The alarm could not sound: no audio output could be opened.')).toHaveAttribute('role', 'status');
    act(() => backend.emit('play-result', { kind: 'preview', ok: false, reason: 'cannot-decode', detail: 'bad' }));
    expect(screen.getByText('The sound could not play: its file could not be decoded.')).toBeInTheDocument();

    backend.state.idle = 181;
    await advance(1000);
    expect(backend.calls('dismiss_alarm_notice')).toEqual([]);
    backend.state.idle = 0;
    await advance(1000);
    await advance(1000);
    expect(backend.calls('dismiss_alarm_notice')).toHaveLength(1);

    act(() => backend.emit('play-result', { kind: 'alarm', ok: true, reason: null, detail: '' }));
    act(() => backend.emit('play-result', { kind: 'preview', ok: true, reason: null, detail: '' }));
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('keeps the choices made in the settings and plays the newly active sound', async () => {
    const { backend, user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: '10 seconds' }));
    const uoooo = screen.getByRole('listitem', { name: 'Uoooo Motivation' });
    await user.click(within(uoooo).getByRole('button', { name: 'Set Uoooo Motivation as default' }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);

    await user.click(await screen.findByRole('button', { name: 'Listen Sound' }));
    expect(backend.calls('play_sound').at(-1)).toEqual({ name: 'uoooo.mp3', volume: 100 });

    // The monitor uses the new threshold: 10 seconds of idle time sound the alarm.
    backend.state.idle = 10;
    await advance(1000);
    expect(screen.getByRole('group', { name: 'Nags' })).toHaveTextContent('1');

    // Opening the settings again shows the chosen preset; the panel's own state starts afresh.
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: '10 seconds' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('textbox', { name: 'Custom seconds' })).toHaveValue('');
  });

  it('moves the keyboard focus to the heading of the view that opens', async () => {
    const { user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('heading', { name: 'Settings' })).toHaveFocus();
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toHaveFocus();
  });

  it('opens the history from the status panel with the focus on its heading, and comes back', async () => {
    // Loaded ahead, as a browser would have fetched it by now: the test's clock is fake, the module loader's is not.
    await import('../features/history/HistoryView');
    const { backend, user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'History' }));
    expect(await screen.findByRole('heading', { name: 'History', level: 1 })).toHaveFocus();
    await waitFor(() => expect(backend.calls('load_history_day')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toHaveFocus();
  });

  it('drops the history view with its data when it closes: nothing of it listens on, a late reply is let go', async () => {
    await import('../features/history/HistoryView');
    const { backend, user } = await startOnStatus();
    const channels = ['history-status', 'presence', 'play-result', 'pause', 'resume', 'flush-history'];
    const listening = () => channels.map((name) => backend.listening(name));
    const onStatus = listening();
    // The day's read is still on its way when the user goes back.
    let answerDay: (day: unknown) => void = () => {};
    backend.handlers.load_history_day = () => new Promise((resolve) => (answerDay = resolve));
    await user.click(screen.getByRole('button', { name: 'History' }));
    await waitFor(() => expect(backend.calls('load_history_day')).toHaveLength(1));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    expect(listening()).toEqual(onStatus);

    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => answerDay({ date: '2026-01-01', stretches: [{ state: 'away', start: 0, end: 1 }], nags: [] }));
    expect(errors).not.toHaveBeenCalled();
    expect(screen.queryByRole('heading', { name: 'History', level: 1 })).not.toBeInTheDocument();
    errors.mockRestore();

    // Opened again, it reads afresh: nothing was kept from before.
    fakeBackendDay(backend);
    const weeks = backend.calls('load_history_days').length;
    await user.click(screen.getByRole('button', { name: 'History' }));
    await waitFor(() => expect(backend.calls('load_history_days')).toHaveLength(weeks + 1));
    expect(backend.calls('load_history_day')).toHaveLength(2);
  });

  it.each([
    ['the kept run of days', (b: Backend) => void (b.state.history.streak = 4), '4d'],
    ['a dash while the history is not kept', (b: Backend) => Object.assign(b.state.history, { recording: false, reason: 'off' }), '–'],
    ['a dash without a history to read', (b: Backend) => void (b.handlers.load_history_days = fails('no such table')), '–'],
  ])('shows as the streak %s', async (_, prepare, shown) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await startPage(prepare);
    await advance(1200);
    expect(screen.getByRole('group', { name: 'Streak' })).toHaveTextContent(shown);
  });

  it('grows the streak on the status panel once today has its first focus time recorded', async () => {
    const { backend } = await startPage((b) => {
      b.state.history.streak = 3;
      const record = b.handlers.record_history!;
      b.handlers.record_history = (args) => {
        b.state.history.streak = 4;
        return record(args);
      };
    });
    await advance(1200);
    expect(screen.getByRole('group', { name: 'Streak' })).toHaveTextContent('3d');
    await advance(60_000);
    expect(backend.calls('record_history')).not.toHaveLength(0);
    expect(screen.getByRole('group', { name: 'Streak' })).toHaveTextContent('4d');
  });

  describe('a reply of an unexpected shape', () => {
    // Loaded ahead, as a browser would have fetched it by now: the test's clock is fake, the module loader's is not.
    beforeEach(async () => {
      await import('../features/history/HistoryView');
    });

    it.each([
      {
        view: 'History',
        reply: 'a day whose nags are no nags',
        prepare: (b: Backend) =>
          void (b.handlers.load_history_day = (args) => ({ date: args.date, stretches: [], nags: [null] })),
        shown: /This view could not be shown/,
      },
      {
        view: 'History',
        reply: 'a week that is no list of days',
        prepare: (b: Backend) => void (b.handlers.load_history_days = () => ({ recording: true, days: 'none' })),
        shown: /Could not read the history: the reply has an unexpected shape/,
      },
      {
        view: 'Settings',
        // Read as the back end reads such a file: the sound is named by its file.
        reply: 'an imported sound whose name is no text',
        prepare: (b: Backend) =>
          void (b.state.stored = { ...b.state.stored, sounds: [{ id: 'x', name: { a: 1 } as never, file: '/m/a.wav' }] }),
        shown: /^a\.wav$/,
      },
    ])('in the $view view ($reply): says so there, and the monitor goes on', async ({ view, prepare, shown }) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { backend, user } = await startPage(prepare);
      await advance(1200);
      await user.click(screen.getByRole('button', { name: view }));
      expect(await screen.findByText(shown)).toBeInTheDocument();
      const reads = backend.calls('get_idle_time').length;
      backend.state.idle = 180;
      await advance(3000);
      expect(backend.calls('get_idle_time').length).toBeGreaterThan(reads);
      expect(backend.calls('play_sound')).toHaveLength(1);
      if (shown.source.includes('could not be shown')) {
        await user.click(screen.getByRole('button', { name: 'Back to the status' }));
        expect(await screen.findByRole('heading', { name: 'Alarm Sounding' })).toBeInTheDocument();
      }
    });

    it('clears a read error of the history view once a later read works', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { backend, user } = await startOnStatus();
      backend.handlers.load_history_day = fails('database is locked');
      await user.click(screen.getByRole('button', { name: 'History' }));
      expect(await screen.findByText(/Could not read the history: database is locked/)).toBeInTheDocument();
      delete backend.handlers.load_history_day;
      fakeBackendDay(backend);
      await user.click(screen.getAllByRole('button', { name: /^Mon|^Tue|^Wed|^Thu|^Fri|^Sat|^Sun/ })[0]!);
      await waitFor(() => expect(screen.queryByText(/Could not read the history/)).not.toBeInTheDocument());
    });
  });

  describe('history', () => {
    const sent = (backend: Backend) =>
      backend.calls('record_history').flatMap((args) => args.entries as { type: string; state?: string }[]);

    // On a minute's start, so that the focus seconds of a test fall in one minute whenever it runs.
    beforeEach(() => {
      vi.setSystemTime(new Date(2026, 4, 12, 9, 0, 0));
    });

    it('reports what the monitor counts: focus, the alarm at once, time away once back, a pause, and the rest on leaving', async () => {
      const { backend, user } = await startOnStatus();
      await advance(3000);
      expect(backend.calls('record_history')).toEqual([]);

      // The stretch at the machine ends as the idle time reaches the threshold, then the alarm sounds: each goes
      // at once, so that an open history view shows both.
      backend.state.idle = 180;
      await advance(1000);
      expect(backend.calls('record_history')).toHaveLength(2);
      expect(sent(backend).map((entry) => entry.type)).toContain('nag');
      expect(sent(backend).filter((entry) => entry.type === 'focus')).not.toHaveLength(0);
      backend.state.idle = 0;
      await advance(1000);
      expect(sent(backend).at(-2)).toMatchObject({ type: 'stretch', state: 'away' });
      expect(sent(backend).at(-1)).toMatchObject({ type: 'focus', seconds: 1 });

      await user.click(screen.getByRole('button', { name: 'Pause Session' }));
      expect(sent(backend).at(-1)).toMatchObject({ type: 'stretch', state: 'active' });
      await advance(5000);
      await act(async () => window.dispatchEvent(new Event('pagehide')));
      expect(sent(backend).at(-1)).toMatchObject({ type: 'stretch', state: 'paused' });
    });

    it('answers the back end\'s call before it ends with what it holds, marked last, even when that is nothing', async () => {
      const { backend } = await startOnStatus();
      await advance(3000);
      await act(async () => backend.emit('flush-history'));
      expect(backend.calls('record_history')).toHaveLength(1);
      expect(backend.calls('record_history')[0]).toMatchObject({ last: true });
      expect(sent(backend).map((entry) => entry.type)).toEqual(['stretch', 'focus']);

      await act(async () => backend.emit('flush-history'));
      expect(backend.calls('record_history')[1]).toEqual({ entries: [], last: true });
    });

    it('sends the stretch under way before the back end hears that "Keep a history" is off', async () => {
      const { backend, user } = await startOnStatus();
      await advance(5000);
      await user.click(screen.getByRole('button', { name: 'Settings' }));
      await user.click(screen.getByRole('switch', { name: 'Keep a history' }));
      await waitFor(() => expect(backend.state.stored.keepHistory).toBe(false));
      const order = backend.order().filter((cmd) => cmd === 'record_history' || cmd === 'save_settings');
      expect(order.slice(-2)).toEqual(['record_history', 'save_settings']);
      expect(sent(backend).filter((entry) => entry.type === 'stretch')).toMatchObject([{ state: 'active' }]);
    });

    it('says when the history is not kept and when it is again, and delivers what waited once', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { backend } = await startOnStatus();
      backend.state.history.writeFailure = 'database or disk is full';
      act(() => backend.emit('history-status', { kept: false, reason: 'disk-full' }));
      expect(screen.getByRole('status')).toHaveTextContent('History is not being kept: the disk is full.');
      backend.state.idle = 180;
      await advance(2000); // an alarm: its batch fails and waits
      expect(backend.calls('record_history')).not.toHaveLength(0);
      expect(backend.state.history.recorded).toEqual([]);

      backend.state.history.writeFailure = null;
      await act(async () => backend.emit('history-status', { kept: true, reason: null }));
      expect(screen.getAllByRole('status').map((line) => line.textContent)).toContain('The history is being kept again.');
      await advance(0);
      const nags = backend.state.history.recorded.filter((entry) => entry.type === 'nag');
      expect(nags).toHaveLength(1);
      await advance(120_000);
      expect(backend.state.history.recorded.filter((entry) => entry.type === 'nag')).toHaveLength(1);
    });

    it('reports nothing while "Keep a history" is off', async () => {
      const { backend } = await startPage((b) => {
        b.state.stored = { ...b.state.stored, keepHistory: false };
        b.state.idle = 180;
      });
      await advance(61_000);
      await act(async () => window.dispatchEvent(new Event('pagehide')));
      expect(backend.calls('play_sound')).toHaveLength(1);
      expect(backend.calls('record_history')).toEqual([]);
    });
  });

  it('stays in the settings until the sound has stopped', async () => {
    const { backend, user } = await startOnStatus();
    const stopped = pending();
    backend.handlers.stop_sound = () => stopped.promise;
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
    await act(async () => stopped.resolve(null));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
  });

  it('returns to the status panel when leaving the settings cannot stop the sound', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { backend, user } = await startOnStatus();
    backend.handlers.stop_sound = fails('sending on a closed channel');
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to stop sound:', 'sending on a closed channel');
  });

  describe('what keeps Hoonk quiet', () => {
    it('shows the reason the back end gives at load, follows its messages, and the back end hears the same reason', async () => {
      const { backend } = await startPage((b) => {
        b.state.presence = { quiet: true, reasons: [{ kind: 'call', appName: 'Zoom' }], seen: [] };
      });
      await advance(1200);
      expect(screen.getByRole('status')).toHaveTextContent('Quiet: in a call (Zoom)');
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'quiet', threshold: 180, reason: { kind: 'call', appName: 'Zoom' } });

      act(() => backend.emit('presence', { quiet: true, reasons: [{ kind: 'inhibitor', appName: 'Firefox', detail: 'Playing video' }], seen: [] }));
      expect(screen.getByRole('status')).toHaveTextContent('Quiet: Firefox is playing video');
      expect(backend.calls('set_state').at(-1)).toMatchObject({ reason: { kind: 'inhibitor', appName: 'Firefox', detail: 'Playing video' } });

      act(() => backend.emit('presence', { quiet: false, reasons: [], seen: [] }));
      expect(screen.queryByRole('status')).not.toBeInTheDocument();
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
    });

    it('lets a pause speak over the reason in the tooltip, and the reason back on resuming', async () => {
      const { backend, user } = await startOnStatus();
      act(() => backend.emit('presence', { quiet: true, reasons: [{ kind: 'dnd' }], seen: [] }));
      await user.click(screen.getByRole('button', { name: 'Pause Session' }));
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'paused', threshold: 180, until: null });
      expect(screen.queryByText('Quiet: Do Not Disturb')).not.toBeInTheDocument();
      await user.click(screen.getByRole('button', { name: 'Resume Monitoring' }));
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'quiet', threshold: 180, reason: { kind: 'dnd' } });
    });

    it('keeps a message heard before the answer to get_presence over that older answer', async () => {
      const answer = pending();
      const { backend } = await startPage((b) => {
        b.handlers.get_presence = () => answer.promise;
      });
      act(() => backend.emit('presence', { quiet: true, reasons: [{ kind: 'locked' }], seen: [] }));
      await act(async () => answer.resolve({ quiet: false, reasons: [], seen: [] }));
      await advance(1200);
      expect(screen.getByRole('status')).toHaveTextContent('Quiet: the screen is locked');
    });
  });

  describe('timed pause', () => {
    const start = Date.parse('2026-05-12T14:00:00Z');
    const kept = (pausedUntil: number | null) => (b: ReturnType<typeof fakeBackend>) => {
      b.state.stored = { ...b.state.stored, pausedUntil };
      b.state.idle = 42;
    };

    beforeEach(() => {
      vi.setSystemTime(start);
    });

    it('says until when it runs, keeps the monitor still, and resumes by itself at its end', async () => {
      const until = start + 90_000;
      const { backend } = await startPage(kept(until));
      expect(backend.calls('set_state')).toEqual([{ state: 'paused', threshold: 180, until }]);
      await advance(1200);
      expect(screen.getByRole('heading', { name: 'System Paused' })).toBeInTheDocument();
      expect(screen.getByText(`Paused until ${formatPauseEnd(until, Date.now())}`)).toBeInTheDocument();
      await advance(88_000);
      expect(backend.calls('get_idle_time')).toEqual([]);
      expect(screen.getByRole('heading', { name: 'System Paused' })).toBeInTheDocument();

      await advance(1000);
      expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
      expect(backend.state.stored.pausedUntil).toBeNull();
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
      // The monitor resumes as from any pause: its next tick a second later.
      await advance(1000);
      expect(backend.calls('get_idle_time')).toHaveLength(1);
      expect(screen.getByText('Idle for 00:00:42')).toBeInTheDocument();
    });

    it('ends within a minute of waking when the machine slept through its end', async () => {
      const until = start + 30 * 60_000;
      const { backend } = await startPage(kept(until));
      await advance(5 * 60_000);
      // Asleep for an hour: the wall clock moves on, the page's timers do not.
      vi.setSystemTime(Date.now() + 60 * 60_000);
      await advance(60_000);
      expect(backend.state.stored.pausedUntil).toBeNull();
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
    });

    it('ends early with Resume', async () => {
      const until = start + 3_600_000;
      const { backend, user } = await startPage(kept(until));
      await advance(1200);
      await user.click(screen.getByRole('button', { name: 'Resume Monitoring' }));
      expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
      expect(backend.state.stored.pausedUntil).toBeNull();
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
      await advance(1000);
      expect(screen.getByText('Idle for 00:00:42')).toBeInTheDocument();
    });

    it.each([
      { what: 'one that ended while the app was closed', pausedUntil: start - 1000 },
      { what: 'one that ends as the app starts', pausedUntil: start },
      { what: 'one further ahead than the longest pause', pausedUntil: start + 367 * 86_400_000 },
      { what: 'a hand-edited end no clock can show', pausedUntil: 9e15 },
    ])('ignores $what', async ({ pausedUntil }) => {
      const { backend } = await startPage(kept(pausedUntil));
      expect(backend.calls('set_state')).toEqual([{ state: 'watching', threshold: 180, repeat: true }]);
      await advance(1200);
      expect(screen.getByText('Idle for 00:00:42')).toBeInTheDocument();
    });

    it('keeps a pause until resumed for this run only, and tells the tray of it', async () => {
      const { backend, user } = await startOnStatus();
      await user.click(screen.getByRole('button', { name: 'Pause Session' }));
      expect(screen.getByText('Timer inactive')).toBeInTheDocument();
      expect(backend.calls('set_state')).toEqual([
        { state: 'watching', threshold: 180, repeat: true },
        { state: 'paused', threshold: 180, until: null },
      ]);
      expect(backend.calls('save_settings')).toEqual([]);
      await user.click(screen.getByRole('button', { name: 'Resume Monitoring' }));
      expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
    });

    describe('from the tray', () => {
      const tray = (backend: ReturnType<typeof fakeBackend>, id: string) =>
        act(() => backend.emit('tray-menu', { id }));

      it.each([
        // Chosen when the status panel shows, after the splash.
        { id: 'pause-30m', until: start + 1200 + 30 * 60_000 },
        { id: 'pause-1h', until: start + 1200 + 60 * 60_000 },
        { id: 'pause-tomorrow', until: new Date(2026, 4, 13, 6).getTime() },
      ])('$id pauses, keeps its end, tells the back end and says until when', async ({ id, until }) => {
        const { backend } = await startOnStatus();
        await tray(backend, id);
        expect(screen.getByText(`Paused until ${formatPauseEnd(until, Date.now())}`)).toBeInTheDocument();
        expect(backend.state.stored.pausedUntil).toBe(until);
        expect(backend.calls('set_state').at(-1)).toEqual({ state: 'paused', threshold: 180, until });
        const reads = backend.calls('get_idle_time').length;
        await advance(5000);
        expect(backend.calls('get_idle_time')).toHaveLength(reads);
      });

      it('ends a timed pause at its end, and the alarm sounds again when due', async () => {
        const { backend } = await startOnStatus();
        await tray(backend, 'pause-30m');
        backend.state.idle = 180;
        await advance(30 * 60_000 - 3000);
        expect(backend.calls('play_sound')).toEqual([]);
        await advance(4000);
        expect(backend.state.stored.pausedUntil).toBeNull();
        await advance(1000);
        expect(backend.calls('play_sound')).toEqual([{ name: 'hoooonk.mp3', volume: 100, alarm: true }]);
        // The back end heard the pause end, then the alarm: alarm 1 of this stretch, with no limit.
        expect(backend.calls('set_state').slice(-3)).toEqual([
          { state: 'paused', threshold: 180, until: expect.any(Number) },
          { state: 'watching', threshold: 180, repeat: true },
          { state: 'sounding', threshold: 180, alarm: 1, limit: null },
        ]);
      });

      it.each([
        { what: 'a timed pause', before: (b: ReturnType<typeof fakeBackend>) => tray(b, 'pause-1h') },
        {
          what: 'a pause until resumed',
          before: () => act(() => screen.getByRole('button', { name: 'Pause Session' }).click()),
        },
      ])('Resume ends $what', async ({ before }) => {
        const { backend } = await startOnStatus();
        await before(backend);
        expect(screen.getByRole('heading', { name: 'System Paused' })).toBeInTheDocument();
        await tray(backend, 'resume');
        expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
        expect(backend.state.stored.pausedUntil).toBeNull();
        expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
      });

      it('turns a pause until resumed into a timed one, and a timed one into another', async () => {
        const { backend, user } = await startOnStatus();
        await user.click(screen.getByRole('button', { name: 'Pause Session' }));
        await tray(backend, 'pause-1h');
        expect(backend.state.stored.pausedUntil).toBe(start + 1200 + 60 * 60_000);
        await tray(backend, 'pause-30m');
        expect(backend.state.stored.pausedUntil).toBe(start + 1200 + 30 * 60_000);
        expect(backend.calls('set_state').at(-1)).toEqual({ state: 'paused', threshold: 180, until: start + 1200 + 30 * 60_000 });
      });

      it.each([{ id: 'pause-forever' }, { id: 42 }, { nothing: true }])(
        'says so on the console for a message it does not know (%o), and changes nothing',
        async (payload) => {
          vi.spyOn(console, 'error').mockImplementation(() => {});
          const { backend } = await startOnStatus();
          const told = backend.calls('set_state').length;
          await act(() => backend.emit('tray-menu', payload));
          expect(console.error).toHaveBeenCalledWith('Unknown tray menu item:', payload.id);
          expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
          expect(backend.calls('set_state')).toHaveLength(told);
        },
      );
    });

    describe('asked by another program (pause {until} / resume)', () => {
      it('pauses until the instant asked for, keeps it, tells the back end, and resumes when asked', async () => {
        const { backend } = await startOnStatus();
        const until = start + 1200 + 90_000;
        await act(() => backend.emit('pause', { until }));
        expect(screen.getByText(`Paused until ${formatPauseEnd(until, Date.now())}`)).toBeInTheDocument();
        expect(backend.state.stored.pausedUntil).toBe(until);
        expect(backend.calls('set_state').at(-1)).toMatchObject({ state: 'paused', until });
        await act(() => backend.emit('resume', {}));
        expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
        expect(backend.calls('set_state').at(-1)).toEqual({ state: 'watching', threshold: 180, repeat: true });
      });

      it.each([{ until: 'soon' }, { until: null }, {}, 42])(
        'says so on the console for a pause it cannot read (%o), and changes nothing',
        async (payload) => {
          vi.spyOn(console, 'error').mockImplementation(() => {});
          const { backend } = await startOnStatus();
          const told = backend.calls('set_state').length;
          await act(() => backend.emit('pause', payload));
          expect(console.error).toHaveBeenCalledWith('Unknown pause request:', payload);
          expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
          expect(backend.calls('set_state')).toHaveLength(told);
        },
      );
    });

    it('works on when the back end cannot tell the tray, and says why on the console', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { user } = await startPage((b) => {
        b.handlers.set_state = fails('Command set_state not found');
      });
      await advance(1200);
      await user.click(screen.getByRole('button', { name: 'Pause Session' }));
      expect(screen.getByText('Timer inactive')).toBeInTheDocument();
      expect(console.error).toHaveBeenCalledWith(
        'Failed to tell the back end the state:',
        'Command set_state not found',
      );
    });
  });

  describe('saved settings', () => {
    const saved: StoredSettings = {
      idleThreshold: 10,
      isRepeatEnabled: false,
      activeSoundId: 'k3x9',
      sounds: [{ id: 'k3x9', name: 'ding.wav', file: '/m/ding.wav' }],
      quietWhileFullScreen: false,
      quietWhileLocked: true,
      volume: 40,
      gentleStart: true,
      pausedUntil: null,
    };

    it('shows them from the first frame and the monitor works with them from its first tick', async () => {
      const { backend, user } = await startPage((b) => {
        b.state.stored = saved;
        b.state.idle = 10;
      });
      await advance(1000);
      // The saved volume, and gentle start's fade: this is an alarm.
      expect(backend.calls('play_sound')).toEqual([{ name: '/m/ding.wav', volume: 40, fadeInMs: 3000, alarm: true }]);
      await advance(200);
      await user.click(screen.getByRole('button', { name: 'Settings' }));
      expect(screen.getByRole('button', { name: '10 seconds' })).toHaveAttribute('aria-pressed', 'true');
      expect(screen.getByRole('switch', { name: 'Repeats' })).toHaveAttribute('aria-checked', 'false');
      expect(within(screen.getByRole('listitem', { name: 'ding.wav' })).getByText('Active')).toBeInTheDocument();
      expect(screen.getByRole('switch', { name: 'Quiet while full screen' })).toHaveAttribute('aria-checked', 'false');
      expect(screen.getByRole('switch', { name: 'Quiet while the screen is locked' })).toHaveAttribute(
        'aria-checked',
        'true',
      );
      expect(screen.getByRole('slider', { name: 'Volume' })).toHaveValue('40');
      expect(screen.getByRole('switch', { name: 'Gentle start' })).toHaveAttribute('aria-checked', 'true');
      expect(backend.calls('save_settings')).toEqual([]);
    });

    it('saves every change at once, and never the counters', async () => {
      const { backend, user } = await startOnStatus();
      backend.state.idle = 180;
      await advance(1000);
      expect(screen.getByRole('group', { name: 'Nags' })).toHaveTextContent('1');
      expect(backend.calls('save_settings')).toEqual([]);

      await user.click(screen.getByRole('button', { name: 'Settings' }));
      await user.click(screen.getByRole('button', { name: '45 seconds' }));
      expect(backend.state.stored).toMatchObject({ idleThreshold: 45 });
      await user.click(screen.getByRole('switch', { name: 'Repeats' }));
      await user.click(screen.getByRole('switch', { name: 'Quiet while full screen' }));
      await user.click(screen.getByRole('switch', { name: 'Quiet while the screen is locked' }));
      await user.click(screen.getByRole('switch', { name: 'Gentle start' }));
      fireEvent.change(screen.getByRole('slider', { name: 'Volume' }), { target: { value: '35' } });
      backend.state.dialogReply = '/home/u/bell.ogg';
      await user.click(screen.getByRole('button', { name: /upload/i }));
      const bell = await screen.findByRole('listitem', { name: 'bell.ogg' });
      await user.click(within(bell).getByRole('button', { name: 'Set bell.ogg as default' }));

      const saves = backend.calls('save_settings');
      expect(saves).toHaveLength(8);
      const last = backend.state.stored;
      expect(last).toEqual({
        idleThreshold: 45,
        isRepeatEnabled: false,
        activeSoundId: last.sounds[0]?.id,
        sounds: [{ id: expect.any(String), name: 'bell.ogg', file: '/home/u/bell.ogg' }],
        quietWhileFullScreen: false,
        quietWhileLocked: true,
        volume: 35,
        gentleStart: true,
        pausedUntil: null,
        keepHistory: true,
        notifyWithAlarm: false,
        quietDuringCalls: true,
        quietWhileDoNotDisturb: false,
        ignoredApps: [],
        repeatLimit: 0,
        workingHours: { enabled: false, days: expect.any(Array) },
      });
    });

    it('keeps the splash and the monitor waiting until the settings are in', async () => {
      let answer: (value: unknown) => void = () => {};
      const { backend } = await startPage((b) => {
        b.handlers.load_settings = () => new Promise((resolve) => (answer = resolve));
      });
      await advance(3000);
      expect(screen.getByRole('heading', { name: 'HOOONK!' })).toBeInTheDocument();
      expect(backend.calls('get_idle_time')).toHaveLength(0);
      expect(backend.calls('show_main_window')).toHaveLength(0);
      await act(async () => answer({ settings: saved, startMinimized: false }));
      expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
      expect(backend.calls('show_main_window')).toEqual([{}]);
      await advance(1000);
      expect(backend.calls('get_idle_time')).toHaveLength(1);
    });

    it('starts with the defaults and saves nothing when loading fails', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { backend, user } = await startPage((b) => {
        b.handlers.load_settings = fails('Command load_settings not found');
      });
      await advance(1200);
      expect(console.error).toHaveBeenCalledWith('Failed to load settings:', 'Command load_settings not found');
      expect(backend.calls('show_main_window')).toEqual([{}]);
      await user.click(screen.getByRole('button', { name: 'Settings' }));
      expect(screen.getByRole('button', { name: '3 minutes' })).toHaveAttribute('aria-pressed', 'true');
      await user.click(screen.getByRole('button', { name: '10 seconds' }));
      expect(backend.calls('save_settings')).toEqual([]);
    });

    it('says in the settings that changes will not be kept after loading failed', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { user } = await startPage((b) => {
        b.handlers.load_settings = fails('Command load_settings not found');
      });
      await advance(1200);
      await user.click(screen.getByRole('button', { name: 'Settings' }));
      expect(screen.getByRole('alert')).toHaveTextContent(
        'Changes will not be kept. Your saved settings could not be loaded (Command load_settings not found)',
      );
    });

    describe('a save that fails', () => {
      beforeEach(() => {
        vi.spyOn(console, 'error').mockImplementation(() => {});
      });

      it('is shown in the settings, naming what was not saved and why, until a later save succeeds', async () => {
        const { backend, user } = await startOnStatus();
        await user.click(screen.getByRole('button', { name: 'Settings' }));
        backend.handlers.save_settings = fails('settings are not saved: No space left on device');
        await user.click(screen.getByRole('button', { name: '45 seconds' }));
        await user.click(screen.getByRole('switch', { name: 'Repeats' }));
        await advance(0);
        expect(screen.getByRole('alert')).toHaveTextContent(
          'Not saved: Threshold and Repeats — settings are not saved: No space left on device. Hoonk uses the new values until it closes.',
        );
        // It stays while the user goes back and forth, and the monitor keeps the new values for the run.
        await user.click(screen.getByRole('button', { name: 'Back' }));
        await user.click(await screen.findByRole('button', { name: 'Settings' }));
        expect(screen.getByRole('alert')).toHaveTextContent('Not saved: Threshold and Repeats');

        backend.handlers.save_settings = (args) => args.settings;
        await user.click(screen.getByRole('switch', { name: 'Quiet while full screen' }));
        await advance(0);
        expect(screen.queryByRole('alert')).not.toBeInTheDocument();
        expect(backend.calls('save_settings').at(-1)).toMatchObject({
          settings: { idleThreshold: 45, isRepeatEnabled: false, quietWhileFullScreen: false },
        });
      });

      it('names a value the back end refused while it kept the others', async () => {
        const { backend, user } = await startOnStatus();
        await user.click(screen.getByRole('button', { name: 'Settings' }));
        backend.handlers.save_settings = (args) => ({
          ...(args.settings as object),
          activeSoundId: 'default',
          refused: [{ key: 'activeSoundId', reason: 'activeSoundId is not a sound id' }],
        });
        await user.click(screen.getByRole('switch', { name: 'Repeats' }));
        await advance(0);
        expect(screen.getByRole('alert')).toHaveTextContent(
          'Not kept. Active sound: one of the sounds of the gallery. The earlier value stays.',
        );
      });

      it('shows only what the latest save says when replies overlap', async () => {
        const { backend, user } = await startOnStatus();
        await user.click(screen.getByRole('button', { name: 'Settings' }));
        const first = pending();
        backend.handlers.save_settings = () => first.promise;
        await user.click(screen.getByRole('button', { name: '45 seconds' }));
        backend.handlers.save_settings = (args) => args.settings;
        await user.click(screen.getByRole('button', { name: '10 seconds' }));
        await act(async () => first.reject('settings are not saved: No space left on device'));
        expect(screen.queryByRole('alert')).not.toBeInTheDocument();
      });
    });

    it('saves a typed threshold once it is committed, not at every keystroke', async () => {
      const { backend, user } = await startOnStatus();
      await user.click(screen.getByRole('button', { name: 'Settings' }));
      await user.type(screen.getByRole('textbox', { name: 'Custom seconds' }), '120');
      expect(backend.calls('save_settings')).toEqual([]);
      await advance(800);
      expect(backend.calls('save_settings').map((call) => (call.settings as { idleThreshold: number }).idleThreshold)).toEqual([
        120,
      ]);
    });

    it.each([
      ['show_main_window', 'Failed to show the window:', async () => {}],
      [
        'play_sound',
        'Failed to play sound:',
        async (user: ReturnType<typeof userEvent.setup>) =>
          user.click(screen.getByRole('button', { name: 'Listen Sound' })),
      ],
    ])('says on the console when %s fails, leaving no promise unhandled', async (cmd, line, act) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const { user } = await startPage((b) => {
        b.handlers[cmd] = fails('the bridge is gone');
      });
      await advance(1200);
      await act(user);
      await advance(0);
      expect(console.error).toHaveBeenCalledWith(line, 'the bridge is gone');
    });

    it('leaves the window in the tray after the splash of a quiet start, while the alarm still sounds', async () => {
      const { backend } = await startPage((b) => {
        b.state.startMinimized = true;
        b.state.idle = 180;
      });
      await advance(1000);
      expect(backend.calls('play_sound')).toEqual([{ name: 'hoooonk.mp3', volume: 100, alarm: true }]);
      await advance(5000);
      expect(screen.getByRole('heading', { name: 'Alarm Sounding' })).toBeInTheDocument();
      expect(backend.calls('show_main_window')).toEqual([]);
    });
  });
});
