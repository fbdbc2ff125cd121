import { vi } from 'vitest';

import type { DaySummary, HistoryDay, HistoryEntry } from '../lib/history';
import { idleSecondsInPage, invokeCommand, listenToBackend } from '../lib/invoke';
import { addDays } from '../lib/localDay';
import { DEFAULT_SETTINGS, type StoredSettings, toStored } from '../lib/settings';

type Handler = (args: Record<string, unknown>) => unknown;

/**
 * Answers `invokeCommand` the way the native shell would. Test files mock '../lib/invoke' (the page's one
 * road to the back end) and call this to give the mock a behaviour. A handler fails by throwing the error
 * text, as the bridge rejects with it.
 */
export function fakeBackend(overrides: Record<string, Handler> = {}) {
  const state = {
    idle: 0,
    dialogReply: null as unknown,
    stored: toStored(DEFAULT_SETTINGS) as StoredSettings,
    startMinimized: false,
    launchAtLogin: false,
    /** What the back end says keeps Hoonk quiet: the `presence` message's shape. */
    presence: { quiet: false, reasons: [], seen: [], idleHiddenByInhibitors: false } as unknown,
    /** The kept history: day figures by date, each day's stretches and nags, and what the page recorded. */
    history: {
      recording: true,
      reason: null as string | null,
      streak: 0,
      days: {} as Record<string, Partial<DaySummary>>,
      details: {} as Record<string, Omit<HistoryDay, 'date'>>,
      recorded: [] as HistoryEntry[],
      /** Set: every write fails with this text, as on a full disk. */
      writeFailure: null as string | null,
      /** Why an entry is refused as invalid, or null to keep it. */
      refuse: (_entry: HistoryEntry): string | null => null,
      exportReply: null as { path: string } | null,
    },
  };
  const daySummary = (date: string): DaySummary => ({
    date,
    focusSeconds: 0,
    nags: 0,
    awaySeconds: 0,
    longestActiveSeconds: 0,
    ...state.history.days[date],
  });
  const handlers: Record<string, Handler> = {
    show_main_window: () => null,
    get_idle_time: () => state.idle,
    play_sound: () => null,
    stop_sound: () => null,
    set_sound_volume: () => null,
    set_state: () => null,
    dismiss_alarm_notice: () => null,
    get_presence: () => state.presence,
    'plugin:dialog|open': () => state.dialogReply,
    load_settings: () => ({ settings: state.stored, startMinimized: state.startMinimized }),
    save_settings: (args) => {
      state.stored = args.settings as StoredSettings;
      return state.stored;
    },
    'plugin:autostart|is_enabled': () => state.launchAtLogin,
    'plugin:autostart|enable': () => {
      state.launchAtLogin = true;
      return null;
    },
    'plugin:autostart|disable': () => {
      state.launchAtLogin = false;
      return null;
    },
    // A write that fails rejects and keeps nothing; `refuse` names entries kept out as invalid.
    record_history: (args) => {
      const { history } = state;
      if (history.writeFailure) throw history.writeFailure;
      if (!history.recording) return { recording: false, reason: history.reason ?? 'off' };
      const entries = args.entries as HistoryEntry[];
      const refused = entries.flatMap((entry, index) => {
        const reason = history.refuse(entry);
        return reason ? [{ index, reason }] : [];
      });
      history.recorded.push(...entries.filter((_, index) => !refused.some((item) => item.index === index)));
      return { recording: true, refused };
    },
    get_history_status: () => {
      const { recording, reason, writeFailure } = state.history;
      if (recording && !writeFailure) return { kept: true, reason: null };
      return { kept: false, reason: writeFailure ? 'disk-full' : (reason ?? 'off') };
    },
    load_history_days: (args) => {
      const { recording, reason, streak } = state.history;
      const days: DaySummary[] = [];
      for (let date = args.from as string; date <= (args.to as string); date = addDays(date, 1)) {
        days.push(daySummary(date));
      }
      return { recording, reason, streak, days };
    },
    load_history_day: (args) => {
      const date = args.date as string;
      return { date, stretches: [], nags: [], ...state.history.details[date] };
    },
    export_history: () => state.history.exportReply,
    clear_history: () => {
      state.history.days = {};
      state.history.details = {};
      state.history.streak = 0;
      return {};
    },
    ...overrides,
  };
  // The shell of the tests offers no in-page idle time unless a test says so: every read takes the bridge.
  vi.mocked(idleSecondsInPage).mockReturnValue(null);
  const invoke = vi.mocked(invokeCommand);
  invoke.mockImplementation(async (cmd: string, args: Record<string, unknown> = {}) => {
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return handler(args) as never;
  });
  // The back end's messages to the page: `emit` plays the back end's part.
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  vi.mocked(listenToBackend).mockImplementation((name, handler) => {
    const subscription = (payload: unknown) => handler(payload);
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name)!.add(subscription);
    return () => listeners.get(name)?.delete(subscription);
  });
  return {
    state,
    handlers,
    /**
     * Sends the page the back end's message `name`, as the shell does: to whoever listens now, synchronously.
     * Wrap it in `act` when it changes what a component shows.
     */
    emit: (name: string, payload: unknown = null) => {
      for (const handler of [...(listeners.get(name) ?? [])]) handler(payload);
    },
    /** How many listen to the back end's message `name` now (to see that a component stops listening). */
    listening: (name: string) => listeners.get(name)?.size ?? 0,
    /** The argument objects of every call of `cmd`, in order. */
    calls: (cmd: string) => invoke.mock.calls.filter(([name]) => name === cmd).map(([, args]) => args ?? {}),
    /** The command names in the order they were called. */
    order: () => invoke.mock.calls.map(([name]) => name),
  };
}

/** A handler that fails with `text`. */
export const fails = (text: string) => () => {
  throw text;
};

export interface Settle {
  promise: Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

/** A reply the test settles when it chooses, to see what the page does while a command is under way. */
export function pending(): Settle {
  let resolve!: (value: unknown) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
