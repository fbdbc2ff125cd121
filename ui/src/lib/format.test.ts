import { describe, expect, it } from 'vitest';

import { formatFocusTime, formatIdleTime } from './format';

describe('formatIdleTime', () => {
  it.each([
    [0, '00:00:00'],
    [59, '00:00:59'],
    [185, '00:03:05'],
    [3599, '00:59:59'],
    [3725, '01:02:05'],
    [86_399, '23:59:59'],
    [360_000, '100:00:00'],
  ])('%i seconds read %s', (seconds, expected) => {
    expect(formatIdleTime(seconds)).toBe(expected);
  });
});

describe('formatFocusTime', () => {
  it.each([
    [0, '0s'],
    [59, '59s'],
    [60, '1m'],
    [119, '1m'],
    [3599, '59m'],
    [3600, '1.0h'],
    [5400, '1.5h'],
    [3780, '1.1h'],
    [36_000, '10.0h'],
  ])('%i seconds read %s', (seconds, expected) => {
    expect(formatFocusTime(seconds)).toBe(expected);
  });
});
