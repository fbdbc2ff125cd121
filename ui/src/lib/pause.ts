import { pageLocale } from '../i18n/locale';

/**
 * Timed pauses: when they end and how the page words that end. Instants are Unix milliseconds; "local" is
 * the time zone the page runs in, so a pause until tomorrow morning follows daylight saving changes.
 */

/** The pauses the tray offers, by the id of their menu item. */
export type TimedPause = 'pause-30m' | 'pause-1h' | 'pause-tomorrow';

export const MORNING_HOUR = 6;

const MINUTE_MS = 60_000;

/**
 * The end of a pause started at `now`. The short ones last that much real time, whatever the wall clock does
 * meanwhile; "tomorrow" ends at 06:00 local time of the next calendar day.
 */
export function pauseEnd(pause: TimedPause, now: number): number {
  switch (pause) {
    case 'pause-30m':
      return now + 30 * MINUTE_MS;
    case 'pause-1h':
      return now + 60 * MINUTE_MS;
    case 'pause-tomorrow': {
      const today = new Date(now);
      // The Date constructor rolls day 32 over into the next month and resolves the hour in local time.
      return new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1, MORNING_HOUR).getTime();
    }
  }
}

export function isTimedPause(id: unknown): id is TimedPause {
  return id === 'pause-30m' || id === 'pause-1h' || id === 'pause-tomorrow';
}

/** A kept end instant that still lies ahead, or null: a pause that ran out while the app was closed is over. */
export function pendingPauseEnd(until: unknown, now: number): number | null {
  return typeof until === 'number' && Number.isFinite(until) && until > now ? until : null;
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/**
 * "14:30" for an end later today, "Tue 06:00" for one on another day, in the user's own words for times
 * (`locales` as Intl takes it; the page's language when not given): a 24-hour clock writes its hours with two
 * digits, a 12-hour one as people say them ("2:30 PM", not "02:30 PM").
 */
export function formatPauseEnd(until: number, now: number, locales: string | string[] | undefined = pageLocale()): string {
  const end = new Date(until);
  const { hourCycle } = new Intl.DateTimeFormat(locales, { hour: 'numeric' }).resolvedOptions();
  const hour = hourCycle === 'h11' || hourCycle === 'h12' ? 'numeric' : '2-digit';
  const options: Intl.DateTimeFormatOptions = { hour, minute: '2-digit' };
  if (!sameLocalDay(end, new Date(now))) options.weekday = 'short';
  return new Intl.DateTimeFormat(locales, options).format(end);
}
