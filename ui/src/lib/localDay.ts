import { pageLocale } from '../i18n/locale';

/**
 * Local calendar days as the history keeps them: "YYYY-MM-DD" in the time zone of the moment. Arithmetic on
 * days is done on the calendar (through UTC dates), so a DST change never makes a day 23 or 25 hours long here.
 */

const pad = (value: number, width = 2) => String(value).padStart(width, '0');

/** Minutes east of UTC at the instant `at` (Unix ms). */
export function utcOffsetAt(at: number): number {
  const offset = -new Date(at).getTimezoneOffset();
  return offset === 0 ? 0 : offset; // never -0
}

/** The local calendar day of the instant `at`. */
export function localDate(at: number): string {
  const day = new Date(at);
  return `${pad(day.getFullYear(), 4)}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

function calendarParts(date: string): [number, number, number] {
  const [year = 1970, month = 1, day = 1] = date.split('-').map(Number);
  return [year, month, day];
}

/** The day `days` after `date` (before it when negative). */
export function addDays(date: string, days: number): string {
  const [year, month, day] = calendarParts(date);
  const moved = new Date(Date.UTC(year, month - 1, day + days));
  return `${pad(moved.getUTCFullYear(), 4)}-${pad(moved.getUTCMonth() + 1)}-${pad(moved.getUTCDate())}`;
}

/** The local midnights that open and close `date`, as Unix ms. */
export function dayBounds(date: string): { start: number; end: number } {
  const [year, month, day] = calendarParts(date);
  return { start: new Date(year, month - 1, day).getTime(), end: new Date(year, month - 1, day + 1).getTime() };
}

/** The seven days that end with `lastDate`, oldest first. */
export function weekEndingOn(lastDate: string): string[] {
  return Array.from({ length: 7 }, (_, index) => addDays(lastDate, index - 6));
}

// A calendar day carries no time zone: it is formatted as the UTC date it names, so no offset can move it.
const dayFormats = {
  weekdayLetter: { weekday: 'narrow' },
  weekday: { weekday: 'short' },
  short: { day: 'numeric', month: 'short' },
  long: { weekday: 'long', day: 'numeric', month: 'long' },
} as const satisfies Record<string, Intl.DateTimeFormatOptions>;

/**
 * The name of a day that fits a narrow column of seven: the short one ("Mon", "Mo", "月") where the language
 * keeps its short names short, else the narrow one (Arabic's short names are whole words, "الأربعاء").
 */
export function formatWeekdayInColumn(date: string, locale: string | undefined = pageLocale()): string {
  let style = columnWeekdayStyles.get(locale);
  if (style === undefined) {
    const shortIsShort = weekEndingOn('2026-12-20').every((day) => [...formatDay(day, 'weekday', locale)].length <= 6);
    style = shortIsShort ? 'weekday' : 'weekdayLetter';
    columnWeekdayStyles.set(locale, style);
  }
  return formatDay(date, style, locale);
}

// Which form of a day's name each language writes under the week's bars, decided once a language.
const columnWeekdayStyles = new Map<string | undefined, 'weekday' | 'weekdayLetter'>();

/** A calendar day in the user's language, e.g. "Mon", "14 Dec" or "Monday 14 December". */
export function formatDay(date: string, style: keyof typeof dayFormats, locale: string | undefined = pageLocale()): string {
  const [year, month, day] = calendarParts(date);
  const key = `${locale ?? ''}|${style}`;
  let format = dayFormatters.get(key);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(locale, { ...dayFormats[style], timeZone: 'UTC' });
    dayFormatters.set(key, format);
  }
  return format.format(Date.UTC(year, month - 1, day));
}

// Built once a language and form: a view that renders again names its days again.
const dayFormatters = new Map<string, Intl.DateTimeFormat>();

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

// One formatter a language and form: the views ask for times in every render, and building one costs far more
// than using it.
const clockFormats = new Map<string, Intl.DateTimeFormat>();

function clockFormat(locale: string | undefined, withWeekday: boolean): Intl.DateTimeFormat {
  const key = `${locale ?? ''}|${withWeekday ? 'weekday' : ''}`;
  let format = clockFormats.get(key);
  if (format === undefined) {
    // A 24-hour clock writes its hours with two digits ("09:05"), a 12-hour one as people say them ("9:05 AM").
    const { hourCycle } = new Intl.DateTimeFormat(locale, { hour: 'numeric' }).resolvedOptions();
    const hour = hourCycle === 'h11' || hourCycle === 'h12' ? 'numeric' : '2-digit';
    format = new Intl.DateTimeFormat(locale, { hour, minute: '2-digit', ...(withWeekday ? { weekday: 'short' } : {}) });
    clockFormats.set(key, format);
  }
  return format;
}

/**
 * The time of day of an instant in the user's clock and time zone: "14:05", or "2:05 PM" where the language
 * counts twelve hours (a tag's -u-hc- extension chooses, as the back end sets one for the C locale). Given
 * `now`, an instant on another day than now's carries its weekday ("Tue 06:00"), and today's never does. Every
 * time of day the page shows comes from here, so the panel, the tray's tooltip and the History view agree.
 */
export function formatClock(at: number, locale: string | undefined = pageLocale(), now?: number): string {
  const withWeekday = now !== undefined && !sameLocalDay(new Date(at), new Date(now));
  return clockFormat(locale, withWeekday).format(at);
}

/** Whether the language's clock counts twelve hours with a day period ("AM", "م") rather than 24. */
export function usesTwelveHourClock(locale: string | undefined = pageLocale()): boolean {
  const { hourCycle } = clockFormat(locale, false).resolvedOptions();
  return hourCycle === 'h11' || hourCycle === 'h12';
}
