import { describe, expect, it, vi } from 'vitest';

import type { HistoryEntry, RecordingState } from '../lib/history';
import { utcOffsetAt } from '../lib/localDay';
import { HistoryReporter, type Instant, type ReporterEvent, type ReporterOptions } from './historyReporter';

// 09:00:00 local time: a minute starts here.
const T0 = new Date(2026, 11, 16, 9, 0, 0).getTime();
const s = (seconds: number) => T0 + seconds * 1000;
const offset = utcOffsetAt(T0);

/** Two clocks that agree until a test steps the wall clock; `s(n)` is the wall reading n seconds in. */
function fakeClock() {
  let shift = 0;
  const clock = {
    /** The reading `seconds` of monotonic time into the test. */
    at: (seconds: number): Instant => ({ at: s(seconds) + shift, mono: seconds * 1000 }),
    /** Moves the wall clock by `seconds` (back when negative); the monotonic clock goes on. */
    step: (seconds: number) => {
      shift += seconds * 1000;
    },
  };
  return clock;
}

function setUp(
  reply: () => Promise<RecordingState> = async () => ({ recording: true, refused: [] }),
  options: Partial<ReporterOptions> = {},
) {
  const batches: HistoryEntry[][] = [];
  const send = vi.fn(async (entries: HistoryEntry[]) => {
    batches.push(entries);
    return reply();
  });
  const clock = fakeClock();
  const reporter = new HistoryReporter({ send, clock: () => clock.at(0), ...options });
  /** One tick a second from `from` seconds on, reading each idle time in turn. */
  const ticks = async (from: number, idles: number[], threshold = 3) => {
    for (const [index, idleSeconds] of idles.entries()) {
      reporter.handle({ type: 'tick', ...clock.at(from + index), idleSeconds, threshold });
    }
    await reporter.settled();
  };
  const handle = async (event: { type: 'alarm' | 'paused' | 'resumed' }, seconds: number) => {
    reporter.handle({ ...event, ...clock.at(seconds) } as ReporterEvent);
    await reporter.settled();
  };
  return { reporter, send, batches, ticks, handle, clock };
}

const stretch = (state: string, from: number, to: number) => ({
  type: 'stretch',
  state,
  start: s(from),
  end: s(to),
  utcOffset: offset,
});
const focus = (minute: number, seconds: number) => ({
  type: 'focus',
  at: T0 + minute * 60_000,
  seconds,
  utcOffset: utcOffsetAt(T0 + minute * 60_000),
});

describe('HistoryReporter', () => {
  it('sends the stretch at the machine and the one away, from the last input to the return, once back', async () => {
    const { batches, ticks } = setUp();
    // Threshold 3: input at 0 and 1 s, idle reaches 3 at 4 s, back at 7 s with an input 1 s before the read.
    // The stretch at the machine goes at once when it ends, so that an open history view shows it.
    await ticks(0, [0, 0, 1, 2, 3, 4, 5]);
    expect(batches).toEqual([[stretch('active', 0, 1), focus(0, 2)]]);
    await ticks(7, [1, 2]);
    expect(batches).toEqual([[stretch('active', 0, 1), focus(0, 2)], [stretch('away', 1, 6)]]);
  });

  it('sends a nag at once, with what was pending', async () => {
    const { batches, ticks, handle } = setUp();
    await ticks(0, [0, 1]);
    await handle({ type: 'alarm' }, 2);
    expect(batches).toEqual([[{ type: 'nag', at: s(2), utcOffset: offset }, focus(0, 1)]]);
  });

  it('sends the rest at most once a minute, one focus entry per local minute', async () => {
    const { batches, ticks } = setUp();
    await ticks(0, Array<number>(60).fill(0));
    expect(batches).toEqual([]);
    await ticks(60, [0]);
    expect(batches).toEqual([[focus(0, 60), focus(1, 1)]]);
    await ticks(61, Array<number>(59).fill(0));
    expect(batches).toHaveLength(1);
    await ticks(120, [1]);
    expect(batches).toEqual([[focus(0, 60), focus(1, 1)], [focus(1, 59)]]);
  });

  it('sends a pause and a resume at once, as stretches that meet', async () => {
    const { batches, ticks, handle } = setUp();
    await ticks(0, [0, 1]);
    await handle({ type: 'paused' }, 2);
    expect(batches).toEqual([[stretch('active', 0, 2), focus(0, 1)]]);
    await handle({ type: 'resumed' }, 30);
    expect(batches[1]).toEqual([stretch('paused', 2, 30)]);
    // A resume while the user is away: the away stretch starts at the resume, not at their last input.
    await ticks(31, [40, 41]);
    await handle({ type: 'paused' }, 33);
    expect(batches[2]).toEqual([stretch('away', 30, 33)]);
  });

  it('ends the stretch under way at the last read when the page did not run for a while', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 0]);
    await ticks(600, [0]); // ten minutes asleep
    expect(reporter.openStretch()).toEqual({ state: 'active', start: s(600), lastInput: s(600) });
    await reporter.flush(clock.at(600));
    expect(batches).toEqual([[stretch('active', 0, 1), focus(0, 2), focus(10, 1)]]);
  });

  it('sends the stretch under way when the page goes away, and starts afresh after', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 1, 2, 3, 4]);
    await reporter.sendOnExit(clock.at(5));
    expect(batches).toEqual([[focus(0, 1)], [stretch('away', 0, 5)]]);
    expect(reporter.openStretch()).toBeNull();
  });

  it('counts no time away with a threshold of 0, and sends no stretch of no length', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 1, 2, 0], 0);
    expect(reporter.openStretch()).toEqual({ state: 'active', start: s(0), lastInput: s(3) });
    await reporter.sendOnExit(clock.at(3));
    expect(batches).toEqual([[stretch('active', 0, 3), focus(0, 2)]]);
    await reporter.sendOnExit(clock.at(3));
    expect(batches).toHaveLength(1);
  });

  it('tells of a failure that repeats once, and again after a success', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const { handle } = setUp(
      async () => {
        if (fail) throw 'database is locked';
        return { recording: true, refused: [] };
      },
      { retryMs: 0 },
    );
    await handle({ type: 'alarm' }, 0);
    await handle({ type: 'alarm' }, 1);
    expect(console.error).toHaveBeenCalledTimes(1);
    fail = false;
    await handle({ type: 'alarm' }, 2);
    fail = true;
    await handle({ type: 'alarm' }, 3);
    expect(console.error).toHaveBeenCalledTimes(2);
  });

  it('keeps only the newest entries while the back end cannot take any', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { reporter, batches, handle, clock } = setUp(
      async () => {
        throw 'database is locked';
      },
      { maxPending: 3, retryMs: 0 },
    );
    for (let index = 0; index < 5; index += 1) await handle({ type: 'alarm' }, index);
    await reporter.flush(clock.at(5));
    expect(batches.at(-1)?.map((entry) => (entry.type === 'nag' ? entry.at : null))).toEqual([s(2), s(3), s(4)]);
  });

  it('sends the stretch under way when keeping is switched off, then nothing, and no time from then', async () => {
    const { batches, ticks, handle, reporter, clock } = setUp();
    await ticks(0, [0, 0, 0]);
    reporter.setKeeping(false, clock.at(3));
    await reporter.settled();
    expect(batches).toEqual([[stretch('active', 0, 3), focus(0, 3)]]);
    await ticks(4, [0, 0]);
    await handle({ type: 'alarm' }, 6);
    expect(batches).toHaveLength(1);
    reporter.setKeeping(true, clock.at(10));
    await ticks(10, [0]);
    await reporter.sendOnExit(clock.at(20));
    expect(batches[1]).toEqual([stretch('active', 10, 20), focus(0, 1)]);
  });

  it('sends the switch-off batch at once, even while a batch waits for its answer', async () => {
    const batches: HistoryEntry[][] = [];
    const clock = fakeClock();
    const reporter = new HistoryReporter({
      clock: () => clock.at(0),
      send: (entries) => {
        batches.push(entries);
        return new Promise(() => {}); // never answered
      },
    });
    reporter.handle({ type: 'tick', ...clock.at(0), idleSeconds: 0, threshold: 60 });
    reporter.handle({ type: 'alarm', ...clock.at(1) });
    await vi.waitFor(() => expect(batches).toHaveLength(1));
    reporter.setKeeping(false, clock.at(5));
    await vi.waitFor(() => expect(batches).toHaveLength(2));
    expect(batches[1]).toEqual([stretch('active', 0, 5)]);
  });

  it('sends one batch at a time, in order', async () => {
    const replies: ((state: RecordingState) => void)[] = [];
    const batches: HistoryEntry[][] = [];
    const clock = fakeClock();
    const reporter = new HistoryReporter({
      clock: () => clock.at(0),
      send: (entries) => {
        batches.push(entries);
        return new Promise((resolve) => replies.push(resolve));
      },
    });
    reporter.handle({ type: 'alarm', ...clock.at(0) });
    await vi.waitFor(() => expect(batches).toHaveLength(1));
    reporter.handle({ type: 'alarm', ...clock.at(1) });
    await Promise.resolve();
    expect(batches).toHaveLength(1);
    replies[0]?.({ recording: false, reason: 'off' });
    await vi.waitFor(() => expect(batches).toHaveLength(2));
    expect(batches.map((batch) => batch.map((entry) => entry.type === 'nag' && entry.at))).toEqual([[s(0)], [s(1)]]);
    expect(reporter.recording).toEqual({ recording: false, reason: 'off' });
  });

  it('starts afresh after the history was cleared: nothing from before is sent', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 0, 0, 0]);
    reporter.forget(clock.at(4));
    expect(reporter.openStretch()).toEqual({ state: 'active', start: s(4), lastInput: s(4) });
    await ticks(5, [0]);
    await reporter.sendOnExit(clock.at(8));
    expect(batches).toEqual([[stretch('active', 4, 8), focus(0, 1)]]);
  });
});

describe('HistoryReporter while presence holds the idle time at 0', () => {
  /** One tick a second from `from` seconds on, each held at 0 with the input idle time given. */
  function held(reporter: HistoryReporter, clock: ReturnType<typeof fakeClock>, from: number, inputs: number[]) {
    for (const [index, heldInputIdle] of inputs.entries()) {
      reporter.handle({ type: 'tick', ...clock.at(from + index), idleSeconds: 0, threshold: 3, heldInputIdle });
    }
    return reporter.settled();
  }

  it('counts a locked hour neither as focus nor as time at the machine, and sends where the stretch ended at once', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 0, 1]);
    // Locked with "Quiet while the screen is locked" on: the desktop holds the idle time at 0 for an hour.
    await held(reporter, clock, 3, Array.from({ length: 3600 }, (_, index) => index + 3));
    expect(reporter.openStretch()).toBeNull();
    // Back: the idle time counts from the unlock, with input a moment after it.
    await ticks(3603, [0, 0]);
    await reporter.sendOnExit(clock.at(3605));
    const entries = batches.flat();
    const focusSeconds = entries.reduce((sum, entry) => sum + (entry.type === 'focus' ? entry.seconds : 0), 0);
    expect(focusSeconds).toBe(2 + 2);
    expect(entries.filter((entry) => entry.type === 'stretch')).toEqual([
      stretch('active', 0, 3),
      stretch('active', 3603, 3605),
    ]);
    expect(batches[0]).toEqual([stretch('active', 0, 3), focus(0, 2)]);
  });

  it.each([
    ['input during a call', [0, 0, 0], 3],
    ['a call without input', [5, 6, 7], 0],
    ['input now and then', [0, 1, 0], 2],
  ])('counts only seconds with input as focus: %s', async (_, inputs, expected) => {
    const { batches, reporter, clock } = setUp();
    await held(reporter, clock, 0, inputs);
    await reporter.sendOnExit(clock.at(3));
    const entries = batches.flat();
    expect(entries.filter((entry) => entry.type === 'stretch')).toEqual([]);
    expect(entries.reduce((sum, entry) => sum + (entry.type === 'focus' ? entry.seconds : 0), 0)).toBe(expected);
  });

  it('ends an away stretch where presence began to hold the idle time (a lock after leaving)', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 1, 2, 3, 4]);
    await held(reporter, clock, 5, [5, 6, 7]);
    expect(batches.flat().filter((entry) => entry.type === 'stretch')).toEqual([stretch('away', 0, 5)]);
  });
});

describe('HistoryReporter when the wall clock steps', () => {
  /** At the machine, one tick a second with fresh input, from 0 to `seconds` of monotonic time. */
  const atTheMachine = (from: number, to: number) => Array<number>(to - from).fill(0);

  // Each case: ticks at the machine from 0 to 40 s (monotonic), the wall clock moves by `step` seconds, ticks go
  // on to 100 s, and the page goes away at 100 s. `expected` is what the back end receives, in all.
  it.each([
    {
      name: 'back inside a minute: the seconds of the minute seen twice count once, none past 60',
      step: -30,
      stretches: [stretch('active', 0, 39), stretch('active', 10, 70)],
      focusByMinute: { 0: 60, 1: 10 },
    },
    {
      name: 'back past the start of the stretch: both stretches kept whole',
      step: -3600,
      stretches: [stretch('active', 0, 39), stretch('active', -3560, -3500)],
      focusByMinute: { 0: 40, [-60]: 20, [-59]: 40 },
    },
    {
      name: 'forward: the stretch ends at the last reading before the step',
      step: 7200,
      stretches: [stretch('active', 0, 39), stretch('active', 7240, 7300)],
      focusByMinute: { 0: 40, 120: 20, 121: 40 },
    },
  ])('$name', async ({ step, stretches, focusByMinute }) => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, atTheMachine(0, 40));
    clock.step(step);
    await ticks(40, atTheMachine(40, 100));
    await reporter.sendOnExit(clock.at(100));
    const all = batches.flat();
    expect(all.filter((entry) => entry.type === 'stretch')).toEqual(stretches);
    const focusSeconds: Record<number, number> = {};
    for (const entry of all) {
      if (entry.type !== 'focus') continue;
      const minute = (entry.at - T0) / 60_000;
      focusSeconds[minute] = (focusSeconds[minute] ?? 0) + entry.seconds;
    }
    expect(focusSeconds).toEqual(focusByMinute);
  });

  it('measures a stretch on the monotonic clock across small drifts of the wall clock', async () => {
    const { batches, ticks, reporter, clock } = setUp();
    await ticks(0, [0, 0]);
    clock.step(2); // an NTP correction, not a step
    await ticks(2, [0]);
    await reporter.sendOnExit(clock.at(10));
    expect(batches.flat().filter((entry) => entry.type === 'stretch')).toEqual([stretch('active', 0, 10)]);
  });

  it('files a stretch under the UTC offset of its start when the time zone changes under way', async () => {
    let zone = 60;
    const { batches, ticks, reporter, clock } = setUp(undefined, { offsetAt: () => zone });
    await ticks(0, [0, 0]);
    zone = -300;
    await ticks(2, [0]);
    await reporter.sendOnExit(clock.at(10));
    expect(batches.flat()).toEqual([
      { ...stretch('active', 0, 10), utcOffset: 60 },
      { ...focus(0, 3), utcOffset: 60 },
    ]);
  });

  it('never puts more than 60 focus seconds in a minute, whatever the ticks', async () => {
    const { batches, reporter, clock } = setUp();
    // Two reads in each second (a slow reply, then one on time) for a whole minute.
    for (let tenth = 0; tenth < 600; tenth += 5) {
      reporter.handle({ type: 'tick', ...clock.at(tenth / 10), idleSeconds: 0, threshold: 60 });
    }
    await reporter.sendOnExit(clock.at(60));
    const seconds = batches.flat().flatMap((entry) => (entry.type === 'focus' ? [entry.seconds] : []));
    expect(seconds.reduce((sum, value) => sum + value, 0)).toBe(60);
  });
});

describe('HistoryReporter when the back end cannot write', () => {
  it('keeps a failed batch, tries again after a back-off, and delivers each entry once', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const delivered: HistoryEntry[] = [];
    const { batches, ticks, handle } = setUp(
      async () => {
        if (fail) throw 'database or disk is full';
        delivered.push(...batches.at(-1)!);
        return { recording: true, refused: [] };
      },
      { retryMs: 30_000 },
    );
    await handle({ type: 'alarm' }, 0);
    expect(batches).toHaveLength(1);
    await handle({ type: 'alarm' }, 10); // within the back-off: not sent
    expect(batches).toHaveLength(1);
    fail = false;
    await ticks(31, [0]);
    expect(batches).toHaveLength(2);
    await handle({ type: 'alarm' }, 40);
    const nags = delivered.filter((entry) => entry.type === 'nag').map((entry) => entry.at);
    expect(nags).toEqual([s(0), s(10), s(40)]);
    expect(console.error).toHaveBeenCalledWith('Failed to record history:', 'database or disk is full');
  });

  it('drops the entries the back end refused and sends the later batches', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const sent: HistoryEntry[][] = [];
    const { batches, handle, reporter } = setUp(async () =>
      batches.length === 1 ? { recording: true, refused: [{ index: 0, reason: 'more than 60 s in a minute' }] } : { recording: true, refused: [] },
    );
    reporter.onSent((entries) => sent.push([...entries]));
    await handle({ type: 'alarm' }, 0);
    await handle({ type: 'alarm' }, 1);
    await handle({ type: 'alarm' }, 2);
    expect(batches.map((batch) => batch.length)).toEqual([1, 1, 1]);
    expect(sent).toEqual([[], [{ type: 'nag', at: s(1), utcOffset: offset }], [{ type: 'nag', at: s(2), utcOffset: offset }]]);
  });

  it('sends the last report at once when the page goes away while a batch waits for its answer', async () => {
    const batches: HistoryEntry[][] = [];
    const clock = fakeClock();
    const reporter = new HistoryReporter({
      clock: () => clock.at(0),
      send: (entries) => {
        batches.push(entries);
        return new Promise(() => {}); // the answer never comes: the page is reloading
      },
    });
    reporter.handle({ type: 'tick', ...clock.at(0), idleSeconds: 0, threshold: 60 });
    reporter.handle({ type: 'alarm', ...clock.at(1) });
    await vi.waitFor(() => expect(batches).toHaveLength(1));
    void reporter.sendOnExit(clock.at(7));
    await vi.waitFor(() => expect(batches).toHaveLength(2));
    expect(batches[1]).toEqual([stretch('active', 0, 7)]);
  });
});

describe('HistoryReporter and working hours', () => {
  type Step = { ticks: number[]; from: number } | { hours: boolean; at: number };

  // Threshold 3 s throughout; each case ends with the page going away at 20 s.
  it.each<{ name: string; steps: Step[]; stretches: ReturnType<typeof stretch>[] }>([
    {
      name: 'a range ending while away ends the away stretch there, and keeps nothing more until the return',
      steps: [{ from: 0, ticks: [0, 0, 1, 2, 3, 4] }, { hours: false, at: 5.5 }, { from: 6, ticks: [5, 6, 0, 0] }],
      stretches: [stretch('active', 0, 1), stretch('away', 1, 5.5), stretch('active', 8, 20)],
    },
    {
      name: 'a range ending at the machine keeps the time at the machine, and no time away after it',
      steps: [{ from: 0, ticks: [0, 0] }, { hours: false, at: 2 }, { from: 2, ticks: [0, 0, 1, 2, 3, 4, 0] }],
      stretches: [stretch('active', 0, 3), stretch('active', 8, 20)],
    },
    {
      name: 'a range starting while away claims no time away from before it',
      steps: [{ hours: false, at: 0 }, { from: 0, ticks: [100, 101, 102] }, { hours: true, at: 2.5 }, { from: 3, ticks: [103, 104, 0] }],
      stretches: [stretch('away', 2.5, 5), stretch('active', 5, 20)],
    },
    {
      name: 'a range starting just after the user left: the time before it is not away',
      steps: [{ hours: false, at: 0 }, { from: 0, ticks: [0, 0, 1] }, { hours: true, at: 2.5 }, { from: 3, ticks: [2, 3, 4] }],
      stretches: [stretch('active', 0, 1), stretch('away', 2.5, 20)],
    },
  ])('$name', async ({ steps, stretches }) => {
    const { batches, ticks, reporter, clock } = setUp();
    for (const step of steps) {
      if ('hours' in step) reporter.handle({ type: 'hours', within: step.hours, ...clock.at(step.at) });
      else await ticks(step.from, step.ticks);
    }
    await reporter.sendOnExit(clock.at(20));
    expect(batches.flat().filter((entry) => entry.type === 'stretch')).toEqual(stretches);
  });

  it('sends the away stretch a range ended at once, as a return would', async () => {
    const { batches, ticks, handle, reporter, clock } = setUp();
    await ticks(0, [0, 3, 4]);
    reporter.handle({ type: 'hours', within: false, ...clock.at(2.5) });
    await reporter.settled();
    expect(batches.flat()).toContainEqual(stretch('away', 0, 2.5));
    // Nothing away is open meanwhile: the history view draws nothing of the time outside.
    await handle({ type: 'alarm' }, 3);
    expect(reporter.openStretch()).toBeNull();
  });
});
