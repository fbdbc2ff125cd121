import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_SOUNDS } from '../lib/sounds';
import { type Settle, fakeBackend, pending } from '../test/fakeBackend';
import type { HistoryEntry } from '../lib/history';
import { HistoryReporter } from './historyReporter';
import { IdleMonitorStore, type MonitorEvent, type MonitorSettings, PAUSE_CHECK_MS } from './idleMonitorStore';

vi.mock('../lib/invoke');

const initial: MonitorSettings = {
  idleThreshold: 180,
  isRepeatEnabled: true,
  activeSoundId: 'default',
  sounds: DEFAULT_SOUNDS,
};

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);
/** Lets replies settled by the test reach the store. */
const settle = () => vi.advanceTimersByTimeAsync(0);

/** A back end whose replies to the named commands wait until the test settles them, in any order. */
function slowBackend(...slow: string[]) {
  const backend = fakeBackend();
  const held = Object.fromEntries(slow.map((cmd) => [cmd, [] as Settle[]]));
  for (const cmd of slow) {
    backend.handlers[cmd] = () => {
      const reply = pending();
      held[cmd]!.push(reply);
      return reply.promise;
    };
  }
  /** The reply to the `index`th call of `cmd`. */
  const reply = (cmd: string, index: number): Settle => {
    const settle = held[cmd]?.[index];
    if (!settle) throw new Error(`no call ${index} of ${cmd} yet`);
    return settle;
  };
  return { ...backend, reply };
}

function startStore(settings: Partial<MonitorSettings> = {}) {
  const store = new IdleMonitorStore();
  const events: MonitorEvent[] = [];
  store.listen((event) => events.push(event));
  store.configure({ ...initial, ...settings });
  return { store, events };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('IdleMonitorStore', () => {
  it('starts no read while one is still waiting for its reply, so two slow replies cannot both sound', async () => {
    const backend = slowBackend('get_idle_time');
    const { store } = startStore();
    await advance(3000);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    backend.reply('get_idle_time', 0).resolve(180);
    await settle();
    expect(backend.calls('play_sound')).toHaveLength(1);
    await advance(1000);
    backend.reply('get_idle_time', 1).resolve(180);
    await settle();
    expect(backend.calls('play_sound')).toHaveLength(1);
    expect(store.getSnapshot().nags).toBe(1);
  });

  it.each([
    ['a pause', (store: IdleMonitorStore) => store.pause()],
    ['a pause and a resume', (store: IdleMonitorStore) => (store.pause(), store.resume())],
    ['a threshold change', (store: IdleMonitorStore) => store.configure({ ...initial, idleThreshold: 100 })],
    ['a stop', (store: IdleMonitorStore) => store.stop()],
  ])('drops the reading of a tick that started before %s', async (_change, change) => {
    const backend = slowBackend('get_idle_time');
    const { store, events } = startStore();
    await advance(1000);
    change(store);
    backend.reply('get_idle_time', 0).resolve(180);
    await settle();
    expect(backend.calls('play_sound')).toEqual([]);
    expect(store.getSnapshot()).toMatchObject({ idleSeconds: 0, nags: 0 });
    expect(events.filter((event) => event.type === 'tick')).toEqual([]);
  });

  it('reads afresh after a dropped reply and judges the new reading alone', async () => {
    const backend = slowBackend('get_idle_time');
    const { store } = startStore({ isRepeatEnabled: false });
    await advance(1000);
    store.pause();
    store.resume();
    backend.reply('get_idle_time', 0).resolve(179);
    await advance(1000);
    backend.reply('get_idle_time', 1).resolve(181);
    await settle();
    // 179 was dropped, so 181 has no reading before it to have jumped over 180 from.
    expect(backend.calls('play_sound')).toEqual([]);
    expect(store.getSnapshot().idleSeconds).toBe(181);
  });

  it('restarts nothing when a play reply arrives after stop', async () => {
    const backend = slowBackend('play_sound');
    const { store } = startStore({ idleThreshold: 2 });
    backend.state.idle = 2;
    await advance(1000);
    store.stop();
    backend.reply('play_sound', 0).resolve(null);
    await advance(5000);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    expect(store.getSnapshot().nags).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('still holds the latch for a sound that started as the user paused, and stops it on their return', async () => {
    const backend = slowBackend('play_sound');
    const { store } = startStore({ idleThreshold: 2 });
    backend.state.idle = 2;
    await advance(1000);
    store.pause();
    backend.reply('play_sound', 0).resolve(null);
    await settle();
    store.resume();
    backend.state.idle = 0;
    await advance(1000);
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(store.getSnapshot().nags).toBe(1);
  });

  it('tells its listeners of each read, alarm, pause and resume', async () => {
    const backend = fakeBackend();
    const { store, events } = startStore({ idleThreshold: 2 });
    const start = Date.now();
    backend.state.idle = 1;
    await advance(1000);
    backend.state.idle = 2;
    await advance(1000);
    store.pause(start + 60_000);
    store.resume();
    expect(events.map(({ mono: _mono, ...event }) => event)).toEqual([
      { type: 'tick', at: start + 1000, idleSeconds: 1, threshold: 2 },
      { type: 'tick', at: start + 2000, idleSeconds: 2, threshold: 2 },
      { type: 'alarm', at: start + 2000 },
      { type: 'paused', at: start + 2000, until: start + 60_000 },
      { type: 'resumed', at: start + 2000 },
    ]);
  });

  it.each([[{}], ['12'], [null], [-1]])('takes an idle reply of %j for a failed read, and reads on', async (reply) => {
    const backend = fakeBackend();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store, events } = startStore({ idleThreshold: 2 });
    backend.handlers.get_idle_time = () => reply;
    await advance(2000);
    expect(events).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Failed to fetch idle time:', expect.stringMatching(/^not a number of seconds/));
    backend.handlers.get_idle_time = () => 2;
    await advance(1000);
    expect(store.getSnapshot()).toMatchObject({ idleSeconds: 2, nags: 1 });
  });

  it('keeps ticking when a listener throws', async () => {
    const backend = fakeBackend();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store } = startStore({ idleThreshold: 2 });
    store.listen(() => {
      throw new Error('listener broke');
    });
    backend.state.idle = 2;
    await advance(3000);
    expect(backend.calls('get_idle_time')).toHaveLength(3);
    expect(store.getSnapshot().nags).toBe(1);
    expect(console.error).toHaveBeenCalledWith("Failed to handle the monitor's tick:", new Error('listener broke'));
  });

  describe('a timed pause', () => {
    it('ends by itself at its instant, and monitoring goes on', async () => {
      const backend = fakeBackend();
      const { store, events } = startStore();
      const until = Date.now() + 30 * 60_000;
      store.pause(until);
      expect(store.getSnapshot()).toMatchObject({ isPaused: true, pausedUntil: until });
      await advance(30 * 60_000 - 1);
      expect(store.getSnapshot().isPaused).toBe(true);
      expect(backend.calls('get_idle_time')).toEqual([]);
      await advance(1);
      expect(store.getSnapshot()).toMatchObject({ isPaused: false, pausedUntil: null });
      expect(events.at(-1)).toMatchObject({ type: 'resumed', at: until });
      await advance(1000);
      expect(backend.calls('get_idle_time')).toHaveLength(1);
    });

    it('ends soon after a sleep that carried the clock past its instant', async () => {
      fakeBackend();
      const { store } = startStore();
      const until = Date.now() + 2 * 60 * 60_000;
      store.pause(until);
      // A suspended machine: the wall clock jumps while the timers stand still.
      vi.setSystemTime(until + 5 * 60_000);
      await advance(PAUSE_CHECK_MS);
      expect(store.getSnapshot().isPaused).toBe(false);
    });

    it.each([
      ['set back an hour', -60 * 60_000],
      ['set forward a minute, then back two hours', 60_000],
    ])('lasts its time when the wall clock is %s', async (_name, firstStep) => {
      fakeBackend();
      const { store } = startStore();
      const start = Date.now();
      store.pause(start + 30 * 60_000);
      vi.setSystemTime(start + firstStep); // the monotonic clock goes on as it was
      await advance(10 * 60_000);
      if (firstStep > 0) vi.setSystemTime(Date.now() - 2 * 60 * 60_000);
      await advance(20 * 60_000 - 1000);
      expect(store.getSnapshot().isPaused).toBe(true);
      await advance(PAUSE_CHECK_MS);
      expect(store.getSnapshot()).toMatchObject({ isPaused: false, pausedUntil: null });
    });

    it('can be resumed early, and its end then does nothing', async () => {
      fakeBackend();
      const { store, events } = startStore();
      store.pause(Date.now() + 60_000);
      store.resume();
      store.pause();
      await advance(120_000);
      expect(store.getSnapshot()).toMatchObject({ isPaused: true, pausedUntil: null });
      expect(events.map((event) => event.type)).toEqual(['paused', 'resumed', 'paused']);
    });

    it('does not pause for an end already past', () => {
      fakeBackend();
      const { store, events } = startStore();
      store.pause(Date.now());
      expect(store.getSnapshot().isPaused).toBe(false);
      expect(events).toEqual([]);
    });
  });
});

describe('the alarm sound', () => {
  it('plays each alarm as last set, and setting it neither delays nor skips a tick', async () => {
    const backend = fakeBackend();
    const { store } = startStore({ idleThreshold: 3 });
    backend.state.idle = 1;
    await advance(1000);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    await advance(500);
    store.setAlarmSound({ volume: 40, fadeInMs: 3000 });
    await advance(500); // a restart would put this read a whole second after the change
    expect(backend.calls('get_idle_time')).toHaveLength(2);
    backend.state.idle = 3;
    await advance(1000);
    backend.state.idle = 4;
    await advance(1000);
    store.setAlarmSound({ volume: 70, fadeInMs: 0 });
    backend.state.idle = 6;
    await advance(1000);
    expect(backend.calls('play_sound')).toEqual([
      { name: 'hoooonk.mp3', volume: 40, fadeInMs: 3000, alarm: true },
      { name: 'hoooonk.mp3', volume: 70, alarm: true },
    ]);
    store.stop();
  });
});

describe('the repeat limit', () => {
  /** Walks the idle time up one second per tick from `from` to `to`, both included. */
  async function idleFromTo(backend: ReturnType<typeof fakeBackend>, from: number, to: number) {
    for (let idle = from; idle <= to; idle += 1) {
      backend.state.idle = idle;
      await advance(1000);
    }
  }

  it.each([
    { limit: 3, repeat: true, alarms: 3, stoppedAfter: 3 },
    { limit: 0, repeat: true, alarms: 5, stoppedAfter: null },
    // Without repeats there is one alarm a stretch anyway: the limit has nothing to stop.
    { limit: 3, repeat: false, alarms: 1, stoppedAfter: null },
  ])('with a limit of $limit and repeat $repeat sounds $alarms alarms in five thresholds away', async ({ limit, repeat, alarms, stoppedAfter }) => {
    const backend = fakeBackend();
    const { store } = startStore({ idleThreshold: 2, isRepeatEnabled: repeat, repeatLimit: limit });
    await idleFromTo(backend, 1, 10);
    expect(backend.calls('play_sound')).toHaveLength(alarms);
    expect(store.getSnapshot()).toMatchObject({ nags: alarms, stoppedAfter });
    store.stop();
  });

  it('counts again from the user coming back, and from a new stretch that began unseen', async () => {
    const backend = fakeBackend();
    const { store } = startStore({ idleThreshold: 2, repeatLimit: 3 });
    await idleFromTo(backend, 1, 8);
    expect(store.getSnapshot().stoppedAfter).toBe(3);
    backend.state.idle = 0;
    await advance(1000);
    expect(store.getSnapshot().stoppedAfter).toBeNull();
    await idleFromTo(backend, 1, 8);
    expect(backend.calls('play_sound')).toHaveLength(6);
    // A lower reading without a 0 between: the user was back between two reads.
    await idleFromTo(backend, 1, 2);
    expect(backend.calls('play_sound')).toHaveLength(7);
    store.stop();
  });
});

describe('working hours', () => {
  const mondayToSix = {
    enabled: true,
    days: [[{ start: '09:00', end: '18:00' }], [{ start: '09:00', end: '18:00' }], [], [], [], [], []],
  };

  /** Monday 18:00 in Berlin, where Monday's range ends; `t(n)` is n seconds from it. */
  const ENDS = Date.parse('2026-03-02T17:00:00Z');
  const t = (seconds: number) => ENDS + seconds * 1000;

  /** A store in Berlin that reads `idles` one a second from `from` seconds on, with a history reporter listening. */
  async function runInBerlin(from: number, idles: number[], settings: Partial<MonitorSettings>) {
    vi.setSystemTime(t(from - 1));
    const backend = fakeBackend();
    const store = new IdleMonitorStore(document, undefined, () => 'Europe/Berlin');
    const events: MonitorEvent[] = [];
    store.listen((event) => events.push(event));
    const batches: HistoryEntry[][] = [];
    const reporter = new HistoryReporter({ send: async (entries) => (batches.push(entries), { recording: true, refused: [] }) });
    store.listen((event) => reporter.handle(event));
    store.configure({ ...initial, idleThreshold: 2, workingHours: mondayToSix, ...settings });
    for (const idle of idles) {
      backend.state.idle = idle;
      await advance(1000);
    }
    store.stop();
    await reporter.sendOnExit();
    const stretches = batches.flat().flatMap((entry) => (entry.type === 'stretch' ? [[entry.state, entry.start, entry.end]] : []));
    return { backend, store, events, stretches };
  }

  const awayThenBack = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 1, 2, 3];
  // Reads one a second from 17:59:50.5 on: the range ends between the 10th and the 11th. In the first two cases the
  // user is away from the start, back at 18:00:05.5 and gone again after 18:00:06.5.
  it.each([
    {
      name: 'repeat on: the last alarm, released and playing to its end, stops',
      repeat: true,
      idles: awayThenBack,
      alarms: 5, // at 2, 4, 6, 8 and 10 s away, before 18:00
      stops: 1,
      stretches: [['away', t(-9.5), t(0)], ['active', t(5.5), t(6.5)]],
    },
    {
      name: 'repeat off: the alarm the latch holds stops',
      repeat: false,
      idles: awayThenBack,
      alarms: 1,
      stops: 1,
      stretches: [['away', t(-9.5), t(0)], ['active', t(5.5), t(6.5)]],
    },
    {
      name: 'at the machine: nothing to stop, and the time at the machine goes on',
      repeat: true,
      idles: [...Array<number>(17).fill(0), 1, 2, 3],
      alarms: 0,
      stops: 0,
      stretches: [['active', t(-9.5), t(6.5)]],
    },
  ])('a range ending mid-alarm, $name', async ({ repeat, idles, alarms, stops, stretches }) => {
    const { backend, store, events, stretches: kept } = await runInBerlin(-9.5, idles, { isRepeatEnabled: repeat });
    expect(backend.calls('play_sound')).toHaveLength(alarms);
    expect(backend.calls('stop_sound')).toHaveLength(stops);
    if (stops > 0) expect(backend.order().lastIndexOf('play_sound')).toBeLessThan(backend.order().indexOf('stop_sound'));
    // Stopping the alarm at the end of the range is not the user back: no focus second for it.
    expect(store.getSnapshot().focusTime).toBe(idles.filter((idle) => idle === 0).length);
    // Told once, at the instant the range ended, before the first read past it.
    const told = events.filter((event) => event.type === 'hours');
    expect(told).toEqual([{ type: 'hours', within: false, at: t(0), mono: expect.any(Number) }]);
    const next = events[events.indexOf(told[0]!) + 1]!;
    expect(next).toMatchObject({ type: 'tick', at: t(0.5) });
    expect(next.mono - told[0]!.mono).toBe(500);
    expect(kept).toEqual(stretches);
    expect(store.getSnapshot().outsideHoursUntil).toBe(Date.parse('2026-03-03T08:00:00Z'));
  });

  it('claims no time away from before a range that starts while the user has been gone, and tells when it starts', async () => {
    const STARTS = Date.parse('2026-03-03T08:00:00Z'); // Tuesday 09:00 in Berlin
    // Gone since Monday evening; reads from 08:59:54.5 on, back at 09:00:03.5.
    const gone = (STARTS - ENDS) / 1000 + 60;
    const idles = [-6, -5, -4, -3, -2, -1, 0, 1, 2].map((n) => gone + n);
    const { events, stretches } = await runInBerlin((STARTS - ENDS) / 1000 - 5.5, [...idles, 0, 0], {});
    expect(events.filter((event) => event.type === 'hours').map(({ type, within, at }) => ({ type, within, at }))).toEqual([
      { type: 'hours', within: false, at: STARTS - 5500 }, // the first read, outside
      { type: 'hours', within: true, at: STARTS },
    ]);
    expect(stretches).toEqual([['away', STARTS, STARTS + 3500], ['active', STARTS + 3500, STARTS + 4500]]);
  });

  it('works the hours out again when the wall clock is set back past the boundary it knew', async () => {
    vi.setSystemTime(new Date('2026-03-02T17:30:00Z')); // Monday 18:30, outside
    const backend = fakeBackend();
    const store = new IdleMonitorStore(document, undefined, () => 'Europe/Berlin');
    store.configure({ ...initial, idleThreshold: 2, workingHours: mondayToSix });
    backend.state.idle = 1;
    await advance(1000);
    expect(store.getSnapshot().outsideHoursUntil).not.toBeNull();
    vi.setSystemTime(new Date('2026-03-02T12:00:00Z')); // 13:00, within
    backend.state.idle = 2;
    await advance(1000);
    expect(store.getSnapshot().outsideHoursUntil).toBeNull();
    expect(backend.calls('play_sound')).toHaveLength(1);
    store.stop();
  });
});
