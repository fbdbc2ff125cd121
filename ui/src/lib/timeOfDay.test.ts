import { describe, expect, it } from 'vitest';

import { formatTimeValue, parseTimeValue } from './timeOfDay';

// The tag the back end gives the page under the C and POSIX locales: English on the 24-hour clock.
const C = 'en-u-hc-h23';
const plain = (text: string) => text.replace(/[\u00a0\u202f\u061c\u200f]/g, ' ');

describe('formatTimeValue', () => {
  it.each([
    [C, ['13:30', '00:05', '09:00']],
    ['en-US', ['1:30 PM', '12:05 AM', '9:00 AM']],
    ['de-DE', ['13:30', '00:05', '09:00']],
    ['ar-EG', ['١:٣٠ م', '١٢:٠٥ ص', '٩:٠٠ ص']],
  ])('%s shows 13:30, 00:05 and 09:00 on its own clock', (locale, expected) => {
    expect(['13:30', '00:05', '09:00'].map((value) => plain(formatTimeValue(value, locale)))).toEqual(expected);
  });
});

describe('parseTimeValue', () => {
  it.each([
    // What each clock shows reads back as the same time.
    [C, '13:30', '13:30'],
    [C, '1330', '13:30'],
    [C, '9:05', '09:05'],
    [C, '9', '09:00'],
    [C, '0:00', '00:00'],
    [C, '23:59', '23:59'],
    [C, '24:00', null],
    [C, '12:60', null],
    [C, '930', '09:30'],
    [C, '12345', null],
    [C, '', null],
    [C, 'noon', null],
    ['en-US', '1:30 PM', '13:30'],
    ['en-US', '1:30 pm', '13:30'],
    ['en-US', '1:30 p.m.', '13:30'],
    ['en-US', '1:30p', '13:30'],
    ['en-US', '12:00 AM', '00:00'],
    ['en-US', '12:15 PM', '12:15'],
    // No day period: the 24-hour clock, in every language; a 12-hour clock's 13 is never taken for 12.
    ['en-US', '13:30', '13:30'],
    ['en-US', '13:30 PM', null],
    ['en-US', '0:30 AM', null],
    ['de-DE', '13:30', '13:30'],
    ['de-DE', '8.15', '08:15'],
    ['de-DE', '8h15', '08:15'],
    ['de-DE', '07:45', '07:45'],
    ['ar-EG', '١:٣٠ م', '13:30'],
    ['ar-EG', '\u200f١:٣٠\u00a0م', '13:30'],
    ['ar-EG', '٩:٠٠ ص', '09:00'],
    ['ar-EG', '13:30', '13:30'],
    ['ar-EG', '١٣:٣٠', '13:30'],
    ['ja-JP', '午後1:30', '13:30'],
    ['ja-JP', '１３：３０', '13:30'],
    ['zh-CN', '下午1:30', '13:30'],
  ])('%s reads %j as %j', (locale, typed, expected) => {
    expect(parseTimeValue(typed, locale)).toBe(expected);
  });

  it.each([C, 'en-US', 'de-DE', 'ar-EG', 'ja-JP', 'zh-CN', 'ru-RU'])('%s reads back every time it shows', (locale) => {
    const times = ['00:00', '00:30', '06:05', '11:59', '12:00', '12:01', '13:30', '23:59'];
    expect(times.map((value) => parseTimeValue(formatTimeValue(value, locale), locale))).toEqual(times);
  });
});
