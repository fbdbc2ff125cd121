import { describe, expect, it } from 'vitest';

import { addDays, dayBounds, formatClock, formatDay, formatWeekdayInColumn, localDate, weekEndingOn } from './localDay';

describe('addDays', () => {
  it.each([
    ['2026-12-16', 1, '2026-12-17'],
    ['2026-12-31', 1, '2027-01-01'],
    ['2027-01-01', -1, '2026-12-31'],
    ['2028-02-28', 1, '2028-02-29'],
    ['2027-02-28', 1, '2027-03-01'],
    ['2026-03-29', 1, '2026-03-30'], // a DST change in much of Europe
    ['2026-12-16', -7, '2026-12-09'],
  ])('%s %+i is %s', (date, days, expected) => {
    expect(addDays(date, days)).toBe(expected);
  });
});

describe('weekEndingOn', () => {
  it('lists seven days across a month end, oldest first', () => {
    expect(weekEndingOn('2027-01-02')).toEqual([
      '2026-12-27',
      '2026-12-28',
      '2026-12-29',
      '2026-12-30',
      '2026-12-31',
      '2027-01-01',
      '2027-01-02',
    ]);
  });
});

describe('local days', () => {
  it('turns an instant into its local day and back into the day around it', () => {
    const noon = new Date(2026, 11, 16, 12, 0).getTime();
    expect(localDate(noon)).toBe('2026-12-16');
    const { start, end } = dayBounds('2026-12-16');
    expect(start).toBeLessThanOrEqual(noon);
    expect(end).toBeGreaterThan(noon);
    expect(localDate(start)).toBe('2026-12-16');
    expect(localDate(end)).toBe('2026-12-17');
  });

  it('names a day the same in every time zone', () => {
    expect(formatDay('2026-12-14', 'long', 'en-GB')).toBe('Monday 14 December');
    expect(formatDay('2026-12-14', 'short', 'de-DE')).toBe('14. Dez.');
  });
});

describe('formatWeekdayInColumn', () => {
  it.each([
    ['en', '2026-12-16', 'Wed'],
    ['de-DE', '2026-12-16', 'Mi'],
    ['fr-FR', '2026-12-16', 'mer.'],
    ['ja-JP', '2026-12-16', '水'],
    ['pl-PL', '2026-12-20', 'niedz.'],
    ['ar-EG', '2026-12-16', 'ر'],
    ['ar-EG', '2026-12-18', 'ج'],
    ['ar-EG', '2026-12-19', 'س'],
  ])('%s writes %s as %s', (locale, date, expected) => {
    expect(formatWeekdayInColumn(date, locale)).toBe(expected);
  });
});

describe('formatClock', () => {
  const at = (hour: number, minute: number, day = 16) => new Date(2026, 11, day, hour, minute).getTime();
  it.each([
    ['en-US', at(13, 30), undefined, '1:30 PM'],
    ['en-US', at(9, 5), undefined, '9:05 AM'],
    ['en-GB', at(9, 5), undefined, '09:05'],
    ['de-DE', at(13, 30), undefined, '13:30'],
    // The back end's tag for the C locale: English words on the 24-hour clock the command line writes.
    ['en-u-hc-h23', at(11, 51), undefined, '11:51'],
    ['ar-EG', at(13, 30), undefined, '١:٣٠ م'],
    ['ja-JP', at(9, 5), undefined, '09:05'],
    ['en-US', at(13, 30), at(8, 0), '1:30 PM'],
    ['en-US', at(6, 0, 17), at(22, 0), 'Thu 6:00 AM'],
    ['en-GB', at(6, 0, 17), at(22, 0), 'Thu 06:00'],
  ])('%s writes %s (now %s) as %s', (locale, instant, now, expected) => {
    expect(formatClock(instant, locale, now).replace(/[\u00a0\u202f\u061c]/g, ' ')).toBe(expected);
  });
});
