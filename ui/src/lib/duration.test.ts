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

// Node has no Intl.DurationFormat: these read the fallback (59.4 s rounds to 59 s), each unit as the language writes it, joined as it
// lists units. No-break spaces and the narrow ones some languages use read here as plain spaces.
describe('formatDuration in other languages', () => {
  const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');
  it.each([
    ['de-AT', ['0 Min.', '1 Sek.', '59 Sek.', '1 Min.', '1 Std., 0 Min.', '1 Std., 30 Min.', '2 Std., 5 Min.']],
    ['ja-JP', ['0 分', '1 秒', '59 秒', '1 分', '1 時間0 分', '1 時間30 分', '2 時間5 分']],
    ['ru-RU', ['0 мин', '1 с', '59 с', '1 мин', '1 ч 0 мин', '1 ч 30 мин', '2 ч 5 мин']],
    ['ar-EG', ['٠ د', '١ ث', '٥٩ ث', '١ د', '١ س و٠ د', '١ س و٣٠ د', '٢ س و٥ د']],
  ])('%s', (locale, expected) => {
    expect([0, 1, 59.4, 60, 3600, 5400, 7500].map((seconds) => plain(formatDuration(seconds, locale)))).toEqual(expected);
  });

  it('keeps English as it was, whatever the region', () => {
    expect(formatDuration(7500, 'en-GB')).toBe(formatDuration(7500, 'en-US'));
    expect(formatDuration(7500, 'en-XA')).toBe('2\u00a0h 05\u00a0min');
  });

  it('uses the engine’s DurationFormat where it has one', () => {
    const calls: unknown[] = [];
    class FakeDurationFormat {
      constructor(locale: string, options: unknown) {
        calls.push([locale, options]);
      }
      format(duration: Record<string, number>) {
        return JSON.stringify(duration);
      }
    }
    Object.defineProperty(Intl, 'DurationFormat', { value: FakeDurationFormat, configurable: true });
    try {
      expect(formatDuration(7500, 'de')).toBe('{"hours":2,"minutes":5}');
      expect(formatDuration(59, 'de')).toBe('{"seconds":59}');
      expect(calls).toEqual([
        ['de', { style: 'short', minutesDisplay: 'always' }],
        // Seconds alone: asked to show minutes always, the engine writes "0 Min., 59 Sek.".
        ['de', { style: 'short' }],
      ]);
    } finally {
      Reflect.deleteProperty(Intl, 'DurationFormat');
    }
  });
});
