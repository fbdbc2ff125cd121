import { describe, expect, it } from 'vitest';

import { type AlarmRule, type TickStep, decideTick, isAlarmDue, isMultipleOf, passedDueIdle } from './monitor';

const repeat = (threshold: number): AlarmRule => ({ threshold, isRepeatEnabled: true });
const once = (threshold: number): AlarmRule => ({ threshold, isRepeatEnabled: false });

/** A reading, or a change of the rule between two ticks (as the settings panel makes it). */
type MonitorEvent = number | { rule: AlarmRule };

/** Feeds readings through the tick rules the way the monitor does, keeping its latch and counters. */
function runTicks(rule: AlarmRule, events: MonitorEvent[], isPlaying = false) {
  let previousIdle: number | null = null;
  let nags = 0;
  let focusTime = 0;
  const steps: TickStep[] = [];
  for (const event of events) {
    if (typeof event !== 'number') {
      rule = event.rule;
      continue;
    }
    const step = decideTick({ idle: event, previousIdle, rule, isPlaying });
    previousIdle = event;
    steps.push(step);
    if (step === 'play') {
      isPlaying = true;
      nags += 1;
    } else if (step === 'stop') {
      isPlaying = false;
      focusTime += 1;
    } else if (step === 'focus') {
      focusTime += 1;
    } else if (step === 'release') {
      isPlaying = false;
    }
  }
  return { steps, nags, focusTime, isPlaying };
}

/** The readings at which a run started the alarm. */
function alarmsAt(rule: AlarmRule, events: MonitorEvent[], isPlaying = false): number[] {
  const readings = events.filter((event): event is number => typeof event === 'number');
  return runTicks(rule, events, isPlaying)
    .steps.map((step, index) => (step === 'play' ? readings[index] : undefined))
    .filter((idle) => idle !== undefined);
}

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
  it.each<[string, AlarmRule, MonitorEvent[], number[]]>([
    ['repeat on fires at each multiple read', repeat(180), range(1, 400), [180, 360]],
    ['repeat on, a late tick fires at the next reading', repeat(180), [178, 179, 181, 182, 359, 361], [181, 361]],
    ['repeat off fires once per stretch', once(180), range(1, 400), [180]],
    ['repeat off, a late tick still fires once', once(180), [178, 179, 181, 182, 360, 361], [181]],
    ['repeat off fires again in the next stretch', once(3), [1, 2, 3, 4, 0, 1, 2, 3], [3, 3]],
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
  ])('%s', (_name, rule, events, expected) => {
    expect(alarmsAt(rule, events)).toEqual(expected);
  });

  it('releases the latch on the tick after an alarm in repeat mode', () => {
    expect(runTicks(repeat(180), [179, 180, 181]).steps).toEqual(['none', 'play', 'release']);
  });

  it('holds the latch with repeat off until the user is back, then stops the sound', () => {
    const run = runTicks(once(180), [180, 181, 500, 0, 0]);
    expect(run.steps).toEqual(['play', 'none', 'none', 'stop', 'focus']);
    expect(run).toMatchObject({ nags: 1, focusTime: 2, isPlaying: false });
  });

  it('stops the sound on return only when the user comes back before the next tick in repeat mode', () => {
    expect(runTicks(repeat(180), [180, 0]).steps).toEqual(['play', 'stop']);
    expect(runTicks(repeat(180), [180, 181, 0]).steps).toEqual(['play', 'release', 'focus']);
  });

  it('T = 1 holds the latch for the whole stretch and stops on return', () => {
    expect(runTicks(repeat(1), [1, 2, 3, 0]).steps).toEqual(['play', 'none', 'none', 'stop']);
  });

  it('T = 0, repeat on, releases a latch left set by the first tick above 0', () => {
    expect(runTicks(repeat(0), [4, 5], true).steps).toEqual(['release', 'none']);
  });

  it('T = 0, repeat off, alternates alarm and stop while the user is active', () => {
    const run = runTicks(once(0), [0, 0, 0, 0, 7, 8]);
    expect(run.steps).toEqual(['play', 'stop', 'play', 'stop', 'none', 'none']);
    expect(run).toMatchObject({ nags: 2, focusTime: 2 });
  });

  it('counts a focus tick for every reading of 0 without a latch', () => {
    expect(runTicks(repeat(180), [0, 0, 1, 0])).toMatchObject({ focusTime: 3, nags: 0 });
  });
});
