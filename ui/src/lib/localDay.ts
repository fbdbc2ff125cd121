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
  return new Intl.DateTimeFormat(locale, { ...dayFormats[style], timeZone: 'UTC' }).format(
    Date.UTC(year, month - 1, day),
  );
}

/** The time of day of an instant in the user's language and time zone, e.g. "14:05" or "2:05 PM". */
export function formatClock(at: number, locale: string | undefined = pageLocale()): string {
  return new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit' }).format(at);
}
