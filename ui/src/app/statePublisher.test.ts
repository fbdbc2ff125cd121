import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { AppState } from '../lib/appState';
import { NOT_QUIET } from '../lib/presence';
import { DEFAULT_SOUNDS } from '../lib/sounds';
import { fakeBackend } from '../test/fakeBackend';
import { IdleMonitorStore, type MonitorSettings } from './idleMonitorStore';
import { StatePublisher } from './statePublisher';

vi.mock('../lib/invoke');

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

/** A page nobody sees: the state must follow all the same. */
const hidden = { visibilityState: 'hidden', addEventListener: () => {}, removeEventListener: () => {} } as const;

function start(settings: Partial<MonitorSettings> = {}) {
  const backend = fakeBackend();
  const store = new IdleMonitorStore(hidden as unknown as Document);
  const sent: AppState[] = [];
  const publisher = new StatePublisher(store, async (state) => {
    sent.push(state);
  });
  store.configure({ idleThreshold: 10, isRepeatEnabled: true, activeSoundId: 'default', sounds: DEFAULT_SOUNDS, ...settings });
  return { backend, store, publisher, sent };
}

beforeEach(() => {
  vi.useFakeTimers();
  // Monday 2 March 2026, 09:00 UTC.
  vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('StatePublisher', () => {
  it('tells the back end at once while hidden, and the views only once the page is visible again', async () => {
    const backend = fakeBackend();
    const page = new EventTarget() as EventTarget & { visibilityState: string };
    page.visibilityState = 'hidden';
    const store = new IdleMonitorStore(hidden as unknown as Document);
    const sent: AppState[] = [];
    const publisher = new StatePublisher(store, async (state) => void sent.push(state), page as unknown as Document);
    store.configure({ idleThreshold: 10, isRepeatEnabled: true, activeSoundId: 'default', sounds: DEFAULT_SOUNDS });
    const renders = vi.fn();
    publisher.subscribe(renders);
    publisher.settle({ threshold: 10, isRepeatEnabled: true, repeatLimit: 0 });
    for (let second = 1; second <= 11; second += 1) {
      backend.state.idle = second;
      await advance(1000);
    }
    expect(sent.map((state) => state.state)).toEqual(['watching', 'sounding']);
    expect(renders).not.toHaveBeenCalled();
    expect(publisher.getShownSnapshot()).toBeNull();
    page.visibilityState = 'visible';
    page.dispatchEvent(new Event('visibilitychange'));
    expect(renders).toHaveBeenCalledTimes(1);
    expect(publisher.getShownSnapshot()).toEqual(sent.at(-1));
    publisher.dispose();
  });

  it('says nothing before the settings are in, then the state once and each change of it, never the idle time alone', async () => {
    const { backend, publisher, sent } = start({ repeatLimit: 2 });
    backend.state.idle = 3;
    await advance(3000);
    expect(sent).toEqual([]);
    publisher.settle({ threshold: 10, isRepeatEnabled: true, repeatLimit: 2 });
    expect(sent).toEqual([{ state: 'watching', threshold: 10, repeat: true }]);
    // Idle from 4 s to 25 s: alarms at 10 and 20, then the limit.
    for (let second = 4; second <= 25; second += 1) {
      backend.state.idle = second;
      await advance(1000);
    }
    expect(sent.slice(1)).toEqual([
      { state: 'sounding', threshold: 10, alarm: 1, limit: 2 },
      { state: 'quiet', threshold: 10, reason: { kind: 'repeat-limit', count: 2 } },
    ]);
    backend.state.idle = 0;
    await advance(1000);
    expect(sent.at(-1)).toEqual({ state: 'watching', threshold: 10, repeat: true });
    expect(sent).toHaveLength(4);
  });

  it('follows presence, and a pause over it', () => {
    const { store, publisher, sent } = start();
    publisher.settle({ threshold: 10, isRepeatEnabled: true, repeatLimit: 0 });
    publisher.setPresence({ ...NOT_QUIET, quiet: true, reasons: [{ kind: 'dnd' }] });
    publisher.setPresence({ ...NOT_QUIET, quiet: true, reasons: [{ kind: 'dnd' }] });
    store.pause(Date.now() + 60_000);
    store.resume();
    expect(sent.map((state) => state.state)).toEqual(['watching', 'quiet', 'paused', 'quiet']);
  });

  // Working hours that end while the window is hidden reach the back end at the tick that sees them end.
  it('hears working hours end while the page is hidden', async () => {
    vi.setSystemTime(new Date('2026-03-02T08:59:55Z'));
    const range = [{ start: '08:00', end: '09:00' }];
    const { backend, publisher, sent } = start({ workingHours: { enabled: true, days: Array.from({ length: 7 }, () => range) } });
    backend.state.idle = 1;
    publisher.settle({ threshold: 10, isRepeatEnabled: true, repeatLimit: 0 });
    await advance(1000);
    expect(sent.at(-1)).toEqual({ state: 'watching', threshold: 10, repeat: true });
    await advance(6000);
    expect(sent.at(-1)).toEqual({
      state: 'quiet',
      threshold: 10,
      reason: { kind: 'outside-hours', until: Date.parse('2026-03-03T08:00:00Z') },
    });
    expect(sent).toHaveLength(2);
  });
});
