import { describe, expect, it } from 'vitest';

import { formatDuration } from './duration';

describe('formatDuration', () => {
  it.each([
    [0, '0 min'],
    [0.4, '0 min'],
    [1, '1 s'],
    [46, '46 s'],
    [59, '59 s'],
    [59.6, '1 min'],
    [60, '1 min'],
    [89, '1 min'],
    [90, '2 min'],
    [108, '2 min'],
    [3569, '59 min'],
    [3570, '1 h 00 min'],
    [3600, '1 h 00 min'],
    [7500, '2 h 05 min'],
    [7530, '2 h 06 min'],
    [36_000, '10 h 00 min'],
    [86_369, '23 h 59 min'],
    [86_370, '24 h 00 min'],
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
