import { describe, expect, it } from 'vitest';

import type { Stretch } from '../../lib/history';
import { daySegments } from './timeline';

const at = (hours: number, minutes = 0, day = 16) => new Date(2026, 11, day, hours, minutes).getTime();
const stretch = (state: Stretch['state'], start: number, end: number): Stretch => ({ state, start, end, utcOffset: 0 });

describe('daySegments', () => {
  it.each([
    ['a stretch over midnight is cut to the day', [stretch('active', at(23, 0, 15), at(1))], [['active', at(0), at(1)]]],
    ['one ending after midnight too', [stretch('away', at(23), at(2, 0, 17))], [['away', at(23), at(0, 0, 17)]]],
    [
      'parts of one stretch are joined',
      [stretch('active', at(9), at(9, 1)), stretch('active', at(9, 1), at(9, 30))],
      [['active', at(9), at(9, 30)]],
    ],
    [
      'different states meeting stay apart, in order',
      [stretch('away', at(10), at(10, 5)), stretch('active', at(9), at(10))],
      [
        ['active', at(9), at(10)],
        ['away', at(10), at(10, 5)],
      ],
    ],
    ['a stretch of another day or of no length is left out', [stretch('active', at(9, 0, 14), at(10, 0, 14)), stretch('paused', at(9), at(9))], []],
  ])('%s', (_, stretches, expected) => {
    const segments = daySegments({ date: '2026-12-16', stretches, nags: [] });
    expect(segments.map(({ state, start, end }) => [state, start, end])).toEqual(expected);
  });
});
