import { describe, expect, it } from 'vitest';

import {
  DEFAULT_WORKING_HOURS,
  type TimeRange,
  type WorkingHours,
  isWithinWorkingHours,
  nextWorkingHoursChange,
} from './workingHours';

const BERLIN = 'Europe/Berlin';
const NEW_YORK = 'America/New_York';
const at = (iso: string) => Date.parse(iso);

/** Working hours on, with `ranges` on the days given (0 Monday … 6 Sunday). */
function hoursOn(days: Record<number, TimeRange[]>): WorkingHours {
  return { enabled: true, days: Array.from({ length: 7 }, (_, day) => days[day] ?? []) };
}
const office = { ...DEFAULT_WORKING_HOURS, enabled: true };
const lateShift = hoursOn({ 4: [{ start: '22:00', end: '02:00' }], 6: [{ start: '23:00', end: '01:00' }] });

describe('isWithinWorkingHours', () => {
  // 2026-03-02 is a Monday; Berlin is at +01:00 then.
  it.each([
    ['Monday 08:59', office, '2026-03-02T07:59:00Z', false],
    ['Monday 09:00', office, '2026-03-02T08:00:00Z', true],
    ['Monday 12:30, the lunch break', office, '2026-03-02T11:30:00Z', false],
    ['Monday 17:59', office, '2026-03-02T16:59:00Z', true],
    ['Monday 18:00', office, '2026-03-02T17:00:00Z', false],
    ['Saturday noon', office, '2026-03-07T11:00:00Z', false],
    ['Friday 21:59 before a late shift', lateShift, '2026-03-06T20:59:00Z', false],
    ['Saturday 01:59, the late shift past midnight', lateShift, '2026-03-07T00:59:00Z', true],
    ['Saturday 02:00, the late shift over', lateShift, '2026-03-07T01:00:00Z', false],
    ['Monday 00:30, a Sunday range past the week end', lateShift, '2026-03-01T23:30:00Z', true],
    ['Saturday 23:30: a Friday range does not hold Saturday night', lateShift, '2026-03-07T22:30:00Z', false],
  ])('%s', (_, hours, instant, within) => {
    expect(isWithinWorkingHours(hours, at(instant), BERLIN)).toBe(within);
  });

  it('holds everywhere with working hours off', () => {
    expect(isWithinWorkingHours(DEFAULT_WORKING_HOURS, at('2026-03-07T03:00:00Z'), BERLIN)).toBe(true);
  });

  it('follows the zone the user is in now: the same instant is in hours in New York and not in Berlin', () => {
    const instant = at('2026-03-02T19:00:00Z'); // 20:00 in Berlin, 14:00 in New York
    expect(isWithinWorkingHours(office, instant, BERLIN)).toBe(false);
    expect(isWithinWorkingHours(office, instant, NEW_YORK)).toBe(true);
    expect(nextWorkingHoursChange(office, instant, BERLIN)).toBe(at('2026-03-03T08:00:00Z'));
    expect(nextWorkingHoursChange(office, instant, NEW_YORK)).toBe(at('2026-03-02T23:00:00Z'));
  });
});

describe('nextWorkingHoursChange', () => {
  it.each([
    ['Friday evening to Monday 09:00', office, BERLIN, '2026-03-06T17:30:00Z', '2026-03-09T08:00:00Z'],
    ['lunch to 13:30', office, BERLIN, '2026-03-02T11:45:00Z', '2026-03-02T12:30:00Z'],
    ['in the late shift to its end after midnight', lateShift, BERLIN, '2026-03-06T22:00:00Z', '2026-03-07T01:00:00Z'],
    // Berlin puts its clocks forward on 2026-03-29 (02:00 -> 03:00) and back on 2026-10-25 (03:00 -> 02:00).
    ['Berlin, the night clocks go forward: 04:00 is 02:00 UTC', hoursOn({ 6: [{ start: '01:00', end: '04:00' }] }), BERLIN, '2026-03-29T00:30:00Z', '2026-03-29T02:00:00Z'],
    ['Berlin, the night clocks go back: 05:00 is 04:00 UTC', hoursOn({ 6: [{ start: '00:00', end: '05:00' }] }), BERLIN, '2026-10-24T22:30:00Z', '2026-10-25T04:00:00Z'],
    ['Berlin, a start inside the hour that does not exist', hoursOn({ 6: [{ start: '02:30', end: '06:00' }] }), BERLIN, '2026-03-28T23:00:00Z', '2026-03-29T01:00:00Z'],
    // New York: forward on 2026-03-08, back on 2026-11-01, both at 02:00.
    ['New York, the day clocks go forward', hoursOn({ 6: [{ start: '09:00', end: '17:00' }] }), NEW_YORK, '2026-03-08T05:00:00Z', '2026-03-08T13:00:00Z'],
    ['New York, the day clocks go back', hoursOn({ 6: [{ start: '09:00', end: '17:00' }] }), NEW_YORK, '2026-11-01T04:00:00Z', '2026-11-01T14:00:00Z'],
  ])('%s', (_, hours, zone, from, change) => {
    expect(nextWorkingHoursChange(hours, at(from), zone)).toBe(at(change));
  });

  it('never changes with working hours off or without a range', () => {
    expect(nextWorkingHoursChange(DEFAULT_WORKING_HOURS, at('2026-03-02T12:00:00Z'), BERLIN)).toBeNull();
    expect(nextWorkingHoursChange(hoursOn({}), at('2026-03-02T12:00:00Z'), BERLIN)).toBeNull();
  });
});
