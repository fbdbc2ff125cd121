/**
 * Working hours: one or more ranges of local wall-clock time per weekday, Monday first. A range whose end is
 * at or before its start runs past midnight and belongs to the day it starts (Friday 22:00–02:00 holds early
 * Saturday). Every function takes the time zone, so the answer follows the zone the user is in now.
 */

export interface TimeRange {
  /** "HH:MM", 24-hour. */
  start: string;
  end: string;
}

export interface WorkingHours {
  enabled: boolean;
  /** Seven lists of ranges, Monday first. */
  days: TimeRange[][];
}

const WEEKDAY_RANGES = (): TimeRange[] => [
  { start: '09:00', end: '12:30' },
  { start: '13:30', end: '18:00' },
];

/** Off; the days hold what turning it on proposes: Monday to Friday, 09:00–12:30 and 13:30–18:00. */
export const DEFAULT_WORKING_HOURS: WorkingHours = {
  enabled: false,
  days: [WEEKDAY_RANGES(), WEEKDAY_RANGES(), WEEKDAY_RANGES(), WEEKDAY_RANGES(), WEEKDAY_RANGES(), [], []],
};

const TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** Minutes since midnight of "HH:MM", or null for anything else. */
export function minutesOf(time: string): number | null {
  const match = TIME.exec(time);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

// ── Wall clock in a zone ───────────────────────────────────────────────────────────────────────────────

const formatters = new Map<string, Intl.DateTimeFormat>();
function formatterFor(timeZone: string): Intl.DateTimeFormat {
  let formatter = formatters.get(timeZone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat('en-US', {
      timeZone,
      hourCycle: 'h23',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
    });
    formatters.set(timeZone, formatter);
  }
  return formatter;
}

interface WallTime {
  year: number;
  month: number;
  day: number;
  /** 0 Monday … 6 Sunday. */
  weekday: number;
  minutes: number;
  seconds: number;
}

export function wallTime(at: number, timeZone: string): WallTime {
  const parts: Record<string, number> = {};
  for (const part of formatterFor(timeZone).formatToParts(at)) {
    if (part.type !== 'literal') parts[part.type] = Number(part.value);
  }
  const { year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0 } = parts;
  const weekday = (new Date(Date.UTC(year, month - 1, day)).getUTCDay() + 6) % 7;
  return { year, month, day, weekday, minutes: hour * 60 + minute, seconds: second };
}

/** How far the zone's wall clock is ahead of UTC at `at`, in ms. */
function offsetAt(at: number, timeZone: string): number {
  const shown = wallTime(at, timeZone);
  return Date.UTC(shown.year, shown.month - 1, shown.day, 0, shown.minutes, shown.seconds) - (at - (at % 1000));
}

/**
 * The instant the wall clock of `timeZone` shows `minutes` on the given date: the first of two in the hour the
 * clocks go back, and in the hour they skip the instant after the jump, where the clock reads past it.
 */
function instantOf(year: number, month: number, day: number, minutes: number, timeZone: string): number {
  const asUtc = Date.UTC(year, month - 1, day, 0, minutes);
  const tries = [asUtc - offsetAt(asUtc - 86_400_000, timeZone), asUtc - offsetAt(asUtc + 86_400_000, timeZone)];
  const exact = tries.filter((at) => {
    const shown = wallTime(at, timeZone);
    return Date.UTC(shown.year, shown.month - 1, shown.day, 0, shown.minutes) === asUtc;
  });
  return exact.length > 0 ? Math.min(...exact) : Math.max(...tries);
}

// ── The rules ──────────────────────────────────────────────────────────────────────────────────────────

/** Whether `at` lies in working hours; always true with them off. */
export function isWithinWorkingHours(hours: WorkingHours, at: number, timeZone: string): boolean {
  if (!hours.enabled) return true;
  const { weekday, minutes } = wallTime(at, timeZone);
  const today = hours.days[weekday] ?? [];
  const yesterday = hours.days[(weekday + 6) % 7] ?? [];
  for (const range of today) {
    const start = minutesOf(range.start)!;
    const end = minutesOf(range.end)!;
    if (end > start ? start <= minutes && minutes < end : minutes >= start) return true;
  }
  for (const range of yesterday) {
    const start = minutesOf(range.start)!;
    const end = minutesOf(range.end)!;
    if (end <= start && minutes < end) return true;
  }
  return false;
}

/**
 * The next instant after `at` where being within working hours changes, or null when it never does (off, or no
 * range at all, or ranges that join into the whole week).
 */
export function nextWorkingHoursChange(hours: WorkingHours, at: number, timeZone: string): number | null {
  if (!hours.enabled) return null;
  const now = isWithinWorkingHours(hours, at, timeZone);
  const today = wallTime(at, timeZone);
  const candidates: number[] = [];
  // Every start and end from yesterday to eight days on, as instants of the zone's wall clock.
  for (let offset = -1; offset <= 8; offset += 1) {
    const date = new Date(Date.UTC(today.year, today.month - 1, today.day + offset));
    const weekday = (today.weekday + offset + 7 * 2) % 7;
    for (const range of hours.days[weekday] ?? []) {
      const start = minutesOf(range.start)!;
      const end = minutesOf(range.end)!;
      const y = date.getUTCFullYear();
      const m = date.getUTCMonth() + 1;
      const d = date.getUTCDate();
      candidates.push(instantOf(y, m, d, start, timeZone));
      candidates.push(instantOf(y, m, d + (end <= start ? 1 : 0), end, timeZone));
    }
  }
  candidates.sort((a, b) => a - b);
  let before = at;
  for (const candidate of candidates) {
    if (candidate <= at) continue;
    if (isWithinWorkingHours(hours, candidate, timeZone) !== now) return earliestChange(hours, before, candidate, now, timeZone);
    before = candidate;
  }
  return null;
}

/**
 * The first whole minute after `from` where being within working hours is no longer `now`, knowing that it is
 * not by `to`. Usually `to` itself; earlier where a range starts or ends in an hour the clocks skip.
 */
function earliestChange(hours: WorkingHours, from: number, to: number, now: boolean, timeZone: string): number {
  let low = from;
  let high = to;
  for (;;) {
    const middle = high - Math.ceil((high - low) / 120_000) * 60_000;
    if (middle <= low) return high;
    if (isWithinWorkingHours(hours, middle, timeZone) === now) low = middle;
    else high = middle;
  }
}

/** The zone the user's clock shows now. */
export function currentTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}
