import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { IdleMonitorStore, type MonitorSettings } from '../app/idleMonitorStore';
import { useIdleMonitor } from '../app/useIdleMonitor';
import { fakeBackend } from '../test/fakeBackend';
import { type AlarmRule, isAlarmDue, isMultipleOf, passedDueIdle } from './monitor';
import { DEFAULT_SOUNDS } from './sounds';

vi.mock('./invoke');

const repeat = (threshold: number): AlarmRule => ({ threshold, isRepeatEnabled: true });
const once = (threshold: number): AlarmRule => ({ threshold, isRepeatEnabled: false });

/** A reading, or a change of the rule between two ticks (as the settings panel makes it). */
type MonitorEvent = number | { rule: AlarmRule };

/**
 * Feeds readings through the page's real monitor, one tick per reading, against a fake back end that
 * reports each reading in turn. Returns the commands the monitor sent besides the reads (each alarm with
 * the reading it sounded at) and its counters.
 */
async function runTicks(rule: AlarmRule, events: MonitorEvent[]) {
  const backend = fakeBackend();
  const sent: string[] = [];
  const alarms: number[] = [];
  backend.handlers.play_sound = () => {
    sent.push('play');
    alarms.push(backend.state.idle);
    return null;
  };
  backend.handlers.stop_sound = () => {
    sent.push('stop');
    return null;
  };
  const settings = (next: AlarmRule): MonitorSettings => ({
    idleThreshold: next.threshold,
    isRepeatEnabled: next.isRepeatEnabled,
    activeSoundId: 'default',
    sounds: DEFAULT_SOUNDS,
  });
  const store = new IdleMonitorStore();
  const { result, rerender, unmount } = renderHook((props: MonitorSettings) => useIdleMonitor(store, props), {
    initialProps: settings(rule),
  });
  for (const event of events) {
    if (typeof event === 'number') {
      backend.state.idle = event;
      await act(() => vi.advanceTimersByTimeAsync(1000));
    } else {
      rerender(settings(event.rule));
    }
  }
  const { nags, focusTime } = result.current;
  unmount();
  return { sent, alarms, nags, focusTime };
}

const alarmsAt = async (rule: AlarmRule, events: MonitorEvent[]) => (await runTicks(rule, events)).alarms;

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

describe('isMultipleOf', () => {
  it.each([
    [360, 180, true],
    [181, 180, false],
    [0, 180, true],
    [5, 0, false],
    [0, 0, false],
    [10, -5, true],
    [11, -5, false],
  ])('%i of %i: %s', (idle, threshold, expected) => {
    expect(isMultipleOf(idle, threshold)).toBe(expected);
  });
});

describe('isAlarmDue', () => {
  it.each([
    [180, repeat(180), true],
    [360, repeat(180), true],
    [0, repeat(180), false],
    [181, repeat(180), false],
    [7, repeat(0), false],
    [10, repeat(-5), true],
    [180, once(180), true],
    [360, once(180), false],
    [0, once(0), true],
    [5, once(-5), false],
  ])('at %i with %o: %s', (idle, rule, expected) => {
    expect(isAlarmDue(idle, rule)).toBe(expected);
  });
});

describe('passedDueIdle', () => {
  it.each([
    ['late tick over the threshold, repeat off', 179, 181, once(180), true],
    ['late tick over a multiple, repeat on', 359, 362, repeat(180), true],
    ['late tick over the first multiple of a negative threshold', 4, 6, repeat(-5), true],
    ['on time', 179, 180, once(180), false],
    ['reading the due value itself is not passing it', 178, 180, repeat(180), false],
    ['the due value was the previous reading', 180, 182, repeat(180), false],
    ['no previous reading in this stretch', null, 181, once(180), false],
    ['a lower reading starts a new stretch', 300, 181, once(180), false],
    ['threshold chosen below the idle time already read, repeat off', 100, 102, once(60), false],
    ['threshold chosen at the idle time already read, repeat off', 100, 102, once(100), false],
    ['threshold chosen below the idle time, repeat on, before its next multiple', 100, 101, repeat(60), false],
    ['threshold chosen below the idle time, repeat on, late over its next multiple', 100, 125, repeat(60), true],
    ['threshold 0 never passes, repeat on', 3, 9, repeat(0), false],
    ['threshold 0 never passes, repeat off', 0, 9, once(0), false],
    ['negative threshold never passes, repeat off', 0, 9, once(-5), false],
    ['from a reading of 0', 0, 2, repeat(1), true],
  ] as const)('%s', (_name, previous, idle, rule, expected) => {
    expect(passedDueIdle(previous, idle, rule)).toBe(expected);
  });
});

describe('monitor ticks', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[string, AlarmRule, MonitorEvent[], number[]]>([
    ['repeat on fires at each multiple read', repeat(180), range(1, 400), [180, 360]],
    ['repeat on, a late tick fires at the next reading', repeat(180), [178, 179, 181, 182, 359, 361], [181, 361]],
    ['repeat on, a multiple skipped while the latch is set fires at the next tick', repeat(3), [3, 7, 8, 9], [3, 8]],
    ['repeat on, a skipped multiple after the release tick still fires', repeat(3), [3, 7, 8, 10, 11], [3, 8, 11]],
    ['repeat on, a release in a new stretch judges from there', repeat(3), [3, 1, 4], [3, 4]],
    ['repeat off fires once per stretch', once(180), range(1, 400), [180]],
    ['repeat off, a late tick still fires once', once(180), [178, 179, 181, 182, 360, 361], [181]],
    ['repeat off fires again in the next stretch', once(3), [1, 2, 3, 4, 0, 1, 2, 3], [3, 3]],
    ['repeat off, a return read only as a fall in the idle time ends the stretch too', once(3), [1, 2, 3, 4, 1, 2, 3], [3, 3]],
    ['idle at 100, choosing 60 fires at 120, not at once', repeat(180), [99, 100, { rule: repeat(60) }, ...range(101, 121)], [120]],
    ['idle at 100, choosing 60, a late tick over 120 fires', repeat(180), [99, 100, { rule: repeat(60) }, 101, 119, 122], [122]],
    ['repeat off, choosing a threshold below the idle time gives nothing', once(180), [99, 100, { rule: once(60) }, 101, 102, 200], []],
    ['repeat off, choosing the idle time itself gives nothing', once(180), [99, 100, { rule: once(100) }, 101, 103], []],
    ['repeat off, choosing a threshold above the idle time fires there', once(180), [99, 100, { rule: once(101) }, 101], [101]],
    ['repeat off, a new threshold gives nothing until the next stretch', once(180), [100, { rule: once(60) }, 101, 0, 59, 61], [61]],
    ['T = 1 fires once per stretch', repeat(1), [0, 1, 2, 3, 0, 2, 3], [1, 2]],
    ['T = 0, repeat on, never fires', repeat(0), [0, 1, 2, 0, 5], []],
    ['T = 0, repeat off, fires on every other active tick', once(0), [0, 0, 0, 0, 3, 4], [0, 0]],
    ['negative T, repeat on, acts like its absolute value', repeat(-5), range(1, 11), [5, 10]],
    ['negative T, repeat off, never fires', once(-5), range(0, 11), []],
  ])('%s', async (_name, rule, events, expected) => {
    expect(await alarmsAt(rule, events)).toEqual(expected);
  });

  it.each<[string, AlarmRule, MonitorEvent[], string[], { nags: number; focusTime: number }]>([
    // The tick after an alarm releases the latch in repeat mode, so a return after it stops nothing.
    ['repeat on, back after the release tick', repeat(180), [179, 180, 181, 0], ['play'], { nags: 1, focusTime: 1 }],
    ['repeat on, back before the release tick', repeat(180), [180, 0], ['play', 'stop'], { nags: 1, focusTime: 1 }],
    ['repeat off holds the latch until the user is back', once(180), [180, 181, 500, 0, 0], ['play', 'stop'], { nags: 1, focusTime: 2 }],
    ['T = 1 holds the latch for the whole stretch', repeat(1), [1, 2, 3, 0], ['play', 'stop'], { nags: 1, focusTime: 1 }],
    ['T = 0, repeat on, a return ends a latch left set', repeat(5), [5, { rule: repeat(0) }, 4, 5, 0], ['play', 'stop'], { nags: 1, focusTime: 1 }],
    ['T = 0, repeat on, releases a latch left set', repeat(5), [5, { rule: repeat(0) }, 6, 7, 0], ['play'], { nags: 1, focusTime: 1 }],
    ['T = 0, repeat off, alternates alarm and stop while active', once(0), [0, 0, 0, 0, 7, 8], ['play', 'stop', 'play', 'stop'], { nags: 2, focusTime: 2 }],
    ['a focus tick for every 0 without a latch', repeat(180), [0, 0, 1, 0], [], { nags: 0, focusTime: 3 }],
    ['repeat off, a return read as 1 stops the sound without a focus second', once(3), [3, 4, 1, 2, 3], ['play', 'stop', 'play'], { nags: 2, focusTime: 0 }],
    ['T = 1, a return read as 1 stops the sound', repeat(1), [1, 2, 3, 1], ['play', 'stop'], { nags: 1, focusTime: 0 }],
  ])('%s', async (_name, rule, events, sent, counters) => {
    expect(await runTicks(rule, events)).toMatchObject({ sent, ...counters });
  });
});
