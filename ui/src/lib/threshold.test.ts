import { describe, expect, it } from 'vitest';

import { MAX_THRESHOLD_SECONDS, parseCustomSeconds, thresholdProblem } from './threshold';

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

describe('thresholdProblem', () => {
  it.each([
    [MAX_THRESHOLD_SECONDS, false],
    [-MAX_THRESHOLD_SECONDS, false],
    [0, false],
    [MAX_THRESHOLD_SECONDS + 1, true],
    [-MAX_THRESHOLD_SECONDS - 1, true],
    [Number('99999999999999999999'), true],
  ])('%d refused: %s', (seconds, refused) => {
    expect(thresholdProblem(seconds) !== null).toBe(refused);
  });
});
