import { describe, expect, it } from 'vitest';

import { type StateInputs, deriveState, secondsToAlarm } from './appState';
import { NOT_QUIET, type Presence } from './presence';

const watching: StateInputs = {
  isPaused: false,
  pausedUntil: null,
  outsideHoursUntil: null,
  stoppedAfter: null,
  alarmsThisStretch: 0,
  presence: NOT_QUIET,
  threshold: 180,
  isRepeatEnabled: true,
  repeatLimit: 0,
};
const inACall: Presence = { ...NOT_QUIET, quiet: true, reasons: [{ kind: 'call', appId: 'zoom', appName: 'Zoom' }] };
const lockedAndFullScreen: Presence = { ...NOT_QUIET, quiet: true, reasons: [{ kind: 'fullscreen' }, { kind: 'locked' }] };

describe('deriveState', () => {
  // One row a state, and where several hold, the one ranked first: a pause, working hours, the desktop's reasons
  // (the lock over a full-screen window), the repeat limit, an alarm that waits for the user.
  it.each([
    ['nothing holds', {}, { state: 'watching', threshold: 180, repeat: true }],
    ['repeat off', { isRepeatEnabled: false }, { state: 'watching', threshold: 180, repeat: false }],
    ['an alarm sounded', { alarmsThisStretch: 2 }, { state: 'sounding', threshold: 180, alarm: 2, limit: null }],
    ['an alarm under a limit', { alarmsThisStretch: 2, repeatLimit: 5 }, { state: 'sounding', threshold: 180, alarm: 2, limit: 5 }],
    ['a limit with repeat off counts for nothing', { alarmsThisStretch: 1, repeatLimit: 5, isRepeatEnabled: false }, { state: 'sounding', threshold: 180, alarm: 1, limit: null }],
    ['the limit reached', { alarmsThisStretch: 3, repeatLimit: 3, stoppedAfter: 3 }, { state: 'quiet', threshold: 180, reason: { kind: 'repeat-limit', count: 3 } }],
    ['in a call', { presence: inACall, alarmsThisStretch: 1 }, { state: 'quiet', threshold: 180, reason: { kind: 'call', appId: 'zoom', appName: 'Zoom' } }],
    ['locked and full screen', { presence: lockedAndFullScreen }, { state: 'quiet', threshold: 180, reason: { kind: 'locked' } }],
    ['outside working hours', { outsideHoursUntil: 1_800_000_000_000, presence: inACall }, { state: 'quiet', threshold: 180, reason: { kind: 'outside-hours', until: 1_800_000_000_000 } }],
    ['outside hours with no range', { outsideHoursUntil: Number.POSITIVE_INFINITY }, { state: 'quiet', threshold: 180, reason: { kind: 'outside-hours', until: null } }],
    ['paused over all', { isPaused: true, pausedUntil: 1_800_000_000_000, presence: inACall, outsideHoursUntil: 1 }, { state: 'paused', threshold: 180, until: 1_800_000_000_000 }],
    ['paused until resumed', { isPaused: true }, { state: 'paused', threshold: 180, until: null }],
  ] as const)('%s', (_, change, state) => {
    expect(deriveState({ ...watching, ...change })).toEqual(state);
  });

  it('carries a reason of any length whole: the surfaces cut what they draw', () => {
    const detail = '動画を再生しています'.repeat(40);
    const presence: Presence = { ...NOT_QUIET, quiet: true, reasons: [{ kind: 'inhibitor', appName: 'Player', detail }] };
    expect(deriveState({ ...watching, presence })).toMatchObject({ reason: { detail } });
  });
});

describe('secondsToAlarm', () => {
  it.each([
    [0, 180, true, 180],
    [135, 180, true, 45],
    [180, 180, true, 180],
    [200, 180, true, 160],
    [100, 180, false, 80],
    [200, 180, false, null],
    [5, 0, true, null],
    [5, -60, true, 55],
  ])('idle %i of %i (repeat %s): %s', (idle, threshold, repeat, left) => {
    expect(secondsToAlarm(idle, threshold, repeat)).toBe(left);
  });
});
