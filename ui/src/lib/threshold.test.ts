import { describe, expect, it } from 'vitest';

import { parseCustomSeconds } from './threshold';

describe('parseCustomSeconds', () => {
  it.each([
    ['45', 45],
    ['2.5', 2],
    ['1e3', 1],
    ['-5', -5],
    ['0', 0],
    ['-0', 0],
    ['+7', 7],
    ['007', 7],
    ['', null],
    ['.5', null],
    ['-.5', null],
  ])('%j gives %j', (value, expected) => {
    expect(parseCustomSeconds(value)).toBe(expected);
  });
});
