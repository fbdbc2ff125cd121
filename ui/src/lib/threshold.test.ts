import { describe, expect, it } from 'vitest';

import { isValidThreshold, readCustomSeconds, thresholdLabel, thresholdName } from './threshold';

describe('readCustomSeconds', () => {
  it.each([
    ['45', 45],
    [' 45 ', 45],
    ['+7', 7],
    ['007', 7],
    ['1', 1],
    ['86400', 86_400],
    ['1e3', 1000],
    ['60.0', 60],
    ['', 'empty'],
    ['   ', 'empty'],
    ['abc', 'not-a-number'],
    ['12abc', 'not-a-number'],
    ['1,5', 'not-a-number'],
    ['-', 'not-a-number'],
    ['Infinity', 'not-a-number'],
    ['0', 'too-short'],
    ['-0', 'too-short'],
    ['-5', 'too-short'],
    ['0.5', 'too-short'],
    ['2.5', 'fraction'],
    ['.5e1', 5],
    ['86401', 'too-long'],
    ['99999999', 'too-long'],
    ['1e400', 'too-long'],
  ])('%j reads %j', (text, expected) => {
    const reading = readCustomSeconds(text);
    expect(reading.ok ? reading.seconds : reading.problem).toBe(expected);
  });

  it('answers for what is typed now, whatever was typed before', () => {
    expect(readCustomSeconds('99999999')).toEqual({ ok: false, problem: 'too-long' });
    expect(readCustomSeconds('abc')).toEqual({ ok: false, problem: 'not-a-number' });
  });
});

describe('isValidThreshold', () => {
  it.each([
    [1, true],
    [86_400, true],
    [0, false],
    [-5, false],
    [2.5, false],
    [86_401, false],
    [Number.NaN, false],
    ['60', false],
  ])('%j: %s', (value, valid) => {
    expect(isValidThreshold(value)).toBe(valid);
  });
});

describe('thresholdName', () => {
  // What a screen reader says for a preset: the unit in full, in each language's plural form.
  it.each([
    [10, 'en', '10 seconds'],
    [60, 'en', '1 minute'],
    [180, 'en', '3 minutes'],
    [90, 'en', '90 seconds'],
    [180, 'pl', '3 minuty'],
    [300, 'pl', '5 minut'],
  ])('%i s in %s is "%s"', (seconds, locale, name) => {
    expect(thresholdName(seconds, locale)).toBe(name);
  });
});

describe('thresholdLabel', () => {
  const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');
  it.each([
    ['en', ['10s', '45s', '1m', '10m']],
    ['de-DE', ['10 Sek.', '45 Sek.', '1 Min.', '10 Min.']],
    // Not the narrow "10s" and "10m" CLDR gives these languages: their own units, as their History views write.
    ['ja-JP', ['10 秒', '45 秒', '1 分', '10 分']],
    ['zh-CN', ['10秒', '45秒', '1分钟', '10分钟']],
  ])('%s', (locale, expected) => {
    expect([10, 45, 60, 600].map((seconds) => plain(thresholdLabel(seconds, locale)))).toEqual(expected);
  });
});
