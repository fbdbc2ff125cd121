import { pageLocale } from '../i18n/locale';
import { usesTwelveHourClock } from './localDay';

/**
 * A wall-clock time as the working-hours fields show and read it: kept as "HH:MM" (24-hour), shown on the
 * language's clock ("13:30", "1:30 PM", "١:٣٠ م"), read back from what the user types in either clock, in the
 * language's digits or Latin ones. What cannot be read as one time of day is refused, never rounded into another.
 */

const formats = new Map<string, Intl.DateTimeFormat>();

// The field shows a time with no date and no zone: formatted as that time in UTC, so no offset can move it.
function fieldFormat(locale: string | undefined): Intl.DateTimeFormat {
  const key = locale ?? '';
  let format = formats.get(key);
  if (format === undefined) {
    const hour = usesTwelveHourClock(locale) ? 'numeric' : '2-digit';
    format = new Intl.DateTimeFormat(locale, { hour, minute: '2-digit', timeZone: 'UTC' });
    formats.set(key, format);
  }
  return format;
}

const TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** "13:30" on the language's clock; anything that is not "HH:MM" is shown as it is. */
export function formatTimeValue(value: string, locale: string | undefined = pageLocale()): string {
  const match = TIME.exec(value);
  if (!match) return value;
  return fieldFormat(locale).format(Date.UTC(2026, 0, 1, Number(match[1]), Number(match[2])));
}

interface DayPeriods {
  am: string[];
  pm: string[];
}

const periodsByLocale = new Map<string, DayPeriods>();

/** The words a language marks the two halves of a 12-hour day with, lower case, the English ones always too. */
function dayPeriods(locale: string | undefined): DayPeriods {
  const key = locale ?? '';
  let periods = periodsByLocale.get(key);
  if (periods === undefined) {
    const format = new Intl.DateTimeFormat(locale, { hour: 'numeric', hourCycle: 'h12', timeZone: 'UTC' });
    const period = (hour: number) =>
      (format.formatToParts(Date.UTC(2026, 0, 1, hour)).find((part) => part.type === 'dayPeriod')?.value ?? '').toLowerCase().replace(/[\s.]/g, '');
    periods = {
      am: [period(1), 'am', 'a'].filter((word) => word !== ''),
      pm: [period(13), 'pm', 'p'].filter((word) => word !== ''),
    };
    periodsByLocale.set(key, periods);
  }
  return periods;
}

// Every decimal digit Unicode knows, in whatever script, to its Latin one: digits come in runs of ten from
// their zero, so a digit's value is how many digits stand right before it in its run.
function latinDigits(text: string): string {
  return text.replace(/\p{Nd}/gu, (digit) => {
    const code = digit.codePointAt(0) ?? 0;
    let value = 0;
    while (value < 9 && /\p{Nd}/u.test(String.fromCodePoint(code - value - 1))) value += 1;
    return String(value);
  });
}

const TYPED = /^(\d{1,2})(?:[:.h\uff1a](\d{2}))?$|^(\d{1,2})(\d{2})$/;

/**
 * The "HH:MM" a user typed, or null when it is not one time of day. Hours and minutes may be split by a colon,
 * a point or an "h", or written together ("1330"); a day period ("PM", "م", "午後") makes the hours those of a
 * 12-hour clock (1 to 12); without one the hours are read on the 24-hour clock, in every language, so that
 * "13:30" is 13:30 wherever it is typed. Minutes may be left out ("9" is 09:00).
 */
export function parseTimeValue(typed: string, locale: string | undefined = pageLocale()): string | null {
  // Spaces and direction marks go; a point stays only between digits ("8.15"), so "p.m." reads as "pm".
  let text = latinDigits(typed.normalize('NFKC'))
    .toLowerCase()
    .replace(/[\s\u200e\u200f\u061c]/g, '')
    .replace(/\.(?!\d)|(?<!\d)\./g, '');
  const { am, pm } = dayPeriods(locale);
  let period: 'am' | 'pm' | null = null;
  // The longest word first, so that "pm" is not taken for "p" with an "m" left over.
  const words = [...am.map((word) => ['am', word] as const), ...pm.map((word) => ['pm', word] as const)].sort(
    (a, b) => b[1].length - a[1].length,
  );
  for (const [half, word] of words) {
    if (text.startsWith(word) && /^\d/.test(text.slice(word.length))) {
      [period, text] = [half, text.slice(word.length)];
      break;
    }
    if (text.endsWith(word) && /\d$/.test(text.slice(0, -word.length))) {
      [period, text] = [half, text.slice(0, -word.length)];
      break;
    }
  }
  const match = TYPED.exec(text);
  if (!match) return null;
  let hours = Number(match[1] ?? match[3]);
  const minutes = Number(match[2] ?? match[4] ?? '0');
  if (minutes > 59) return null;
  if (period === null) {
    if (hours > 23) return null;
  } else {
    if (hours < 1 || hours > 12) return null;
    hours = (hours % 12) + (period === 'pm' ? 12 : 0);
  }
  return `${String(hours).padStart(2, '0')}:${String(minutes).padStart(2, '0')}`;
}
