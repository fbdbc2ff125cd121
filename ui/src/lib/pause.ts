import { pageLocale } from '../i18n/locale';
import { formatClock } from './localDay';
import { SETTING_RULES } from './settingRules';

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

/**
 * A kept end instant that still lies ahead, or null: a pause that ran out while the app was closed is over, and
 * one further ahead than the longest pause is no pause the settings keep.
 */
export function pendingPauseEnd(until: unknown, now: number): number | null {
  return SETTING_RULES.pausedUntil.read(until, { now, soundIds: [] }) ?? null;
}

/** Whether a clock can show `at`: a date holds instants up to 8.64e15 ms either side of 1970, not every number. */
export function isShowableInstant(at: number): boolean {
  return Number.isFinite(new Date(at).getTime());
}

/** When a pause ends, as the panel and the tray's tooltip say it: "14:30" later today, "Tue 06:00" on another day. */
export function formatPauseEnd(until: number, now: number, locale: string | undefined = pageLocale()): string {
  return formatClock(until, locale, now);
}
