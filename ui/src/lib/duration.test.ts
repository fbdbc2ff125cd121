import { describe, expect, it } from 'vitest';

import { formatDuration } from './duration';

describe('formatDuration', () => {
  it.each([
    [0, '0 min'],
    [0.4, '0 min'],
    [1, '1 s'],
    [59, '59 s'],
    [59.9, '59 s'],
    [60, '1 min'],
    [3599, '59 min'],
    [3600, '1 h 00 min'],
    [7500, '2 h 05 min'],
    [36_000, '10 h 00 min'],
    [86_399, '23 h 59 min'],
    [360_000, '100 h 00 min'],
    [-5, '0 min'],
    [Number.NaN, '0 min'],
    [Number.POSITIVE_INFINITY, '0 min'],
  ])('%s seconds read "%s"', (seconds, expected) => {
    expect(formatDuration(seconds).replaceAll('\u00a0', ' ')).toBe(expected);
  });

  it('keeps each number with its unit when a line wraps', () => {
    expect(formatDuration(7500)).toBe('2\u00a0h 05\u00a0min');
  });
});
