import { describe, expect, it } from 'vitest';

import { i18n, setupI18n } from '@lingui/core';

import { formatFocusTime, formatIdleTime, formatList, formatPercent, formatStreak } from './format';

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

  it.each([
    ['de-DE', 3725, '01:02:05'],
    ['ja-JP', 360_000, '100:00:00'],
    ['ar-EG', 3725, '٠١:٠٢:٠٥'],
    ['ar-EG', 360_000, '١٠٠:٠٠:٠٠'],
  ])('%s: %i seconds read %s', (locale, seconds, expected) => {
    expect(formatIdleTime(seconds, locale)).toBe(expected);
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

const plain = (text: string) => text.replace(/[\u00a0\u202f\u061c]/g, ' ').trim();

describe('figures in other languages', () => {
  it.each([
    ['en', ['45s', '3m', '1.5h'], '5d', '40 %'],
    ['de-DE', ['45 Sek.', '3 Min.', '1,5h'], '5 T', '40 %'],
    ['ru-RU', ['45 с', '3 мин', '1,5 ч'], '5 д.', '40 %'],
    ['pl-PL', ['45 s', '3 min', '1,5 h'], '5 d.', '40%'],
    ['ar-EG', ['٤٥ ث', '٣ د', '١٫٥ س'], '٥ ي', '٤٠٪'],
    // The narrow units would be Latin ("45s", "1.5h"): the short ones keep the language's own script.
    ['ja-JP', ['45 秒', '3 分', '1.5 時間'], '5 日', '40%'],
    ['zh-CN', ['45秒', '3分钟', '1.5小时'], '5天', '40%'],
  ])('%s: focus time, streak and volume', (locale, focus, streak, percent) => {
    expect([45, 180, 5400].map((seconds) => plain(formatFocusTime(seconds, locale)))).toEqual(focus);
    expect(plain(formatStreak(5, locale))).toBe(streak);
    expect(plain(formatPercent(40, locale))).toBe(percent);
  });

  it.each([
    ['en', ['', 'A', 'A and B', 'A, B and C']],
    ['de', ['', 'A', 'A und B', 'A, B und C']],
    ['pl', ['', 'A', 'A i B', 'A, B i C']],
    ['ja', ['', 'A', 'A、B', 'A、B、C']],
    ['ar', ['', 'A', 'A وB', 'A وB وC']],
  ])('%s lists names', (locale, expected) => {
    expect([0, 1, 2, 3].map((count) => formatList(['A', 'B', 'C'].slice(0, count), locale))).toEqual(expected);
  });
});

// A catalog's plural message picks each language's own form: Polish and Russian have a form for 2–4 and one
// for 5–21 (but 22 goes back to 2–4), Arabic has six.
describe('plural forms through the catalog', () => {
  const forms: Record<string, string> = {
    pl: '{n, plural, one {# przypomnienie} few {# przypomnienia} many {# przypomnień} other {# przypomnienia}}',
    ru: '{n, plural, one {# напоминание} few {# напоминания} many {# напоминаний} other {# напоминания}}',
    ar: '{n, plural, zero {لا تنبيهات} one {تنبيه واحد} two {تنبيهان} few {# تنبيهات} many {# تنبيهًا} other {# تنبيه}}',
    en: '{n, plural, one {# nag} other {# nags}}',
  };
  it.each([
    ['en', ['0 nags', '1 nag', '2 nags', '5 nags', '21 nags', '22 nags', '1.5 nags']],
    ['pl', ['0 przypomnień', '1 przypomnienie', '2 przypomnienia', '5 przypomnień', '21 przypomnień', '22 przypomnienia', '1,5 przypomnienia']],
    ['ru', ['0 напоминаний', '1 напоминание', '2 напоминания', '5 напоминаний', '21 напоминание', '22 напоминания', '1,5 напоминания']],
    // Arabic without a region writes Latin digits; ar-EG (the page passes the full tag) writes its own.
    ['ar', ['لا تنبيهات', 'تنبيه واحد', 'تنبيهان', '5 تنبيهات', '21 تنبيهًا', '22 تنبيهًا', '1.5 تنبيه']],
  ])('%s', (locale, expected) => {
    const catalog = setupI18n({ locale, messages: { [locale]: { nags: forms[locale] ?? '' } } });
    expect([0, 1, 2, 5, 21, 22, 1.5].map((n) => catalog._('nags', { n }))).toEqual(expected);
  });

  it('leaves the page’s own catalog alone', () => {
    expect(i18n.locale).toBe('en');
  });
});
