import { t } from '@lingui/core/macro';

import { isEnglish, pageLocale } from '../i18n/locale';
import { formatCount, unitDisplay } from './format';

/** The waits offered as buttons, in seconds. */
export const THRESHOLD_PRESETS: readonly number[] = [10, 30, 45, 60, 180, 300, 600];

/** A preset's label: "10s", "1m" in English, each language's shortest unit in its own script elsewhere. */
export function thresholdLabel(seconds: number, locale: string | undefined = pageLocale()): string {
  const minutes = seconds >= 60 && seconds % 60 === 0;
  if (isEnglish(locale)) return minutes ? `${seconds / 60}m` : `${seconds}s`;
  return new Intl.NumberFormat(locale, {
    style: 'unit',
    unit: minutes ? 'minute' : 'second',
    unitDisplay: unitDisplay(locale),
  }).format(minutes ? seconds / 60 : seconds);
}

/** A preset's name as a screen reader says it: "10 seconds", "3 minutes", in the page's language. */
export function thresholdName(seconds: number, locale: string | undefined = pageLocale()): string {
  const minutes = seconds >= 60 && seconds % 60 === 0;
  return new Intl.NumberFormat(locale, {
    style: 'unit',
    unit: minutes ? 'minute' : 'second',
    unitDisplay: 'long',
  }).format(minutes ? seconds / 60 : seconds);
}

/**
 * The longest wait a typed threshold may have, in seconds: one day. A back-to-work alarm has no use for
 * more, and a day stays far inside what every idle source can count (X11 counts idle milliseconds in 32
 * bits, which wrap after 49.7 days) and what the back end keeps (whole seconds, exact below 2^53).
 */
export const MAX_THRESHOLD_SECONDS = 86_400;
/** The shortest: a threshold of 0 (or less) would have no idle time ever reach it in a way that means "away". */
export const MIN_THRESHOLD_SECONDS = 1;

/** Why a typed threshold cannot be used. */
export type ThresholdProblem = 'empty' | 'not-a-number' | 'too-short' | 'fraction' | 'too-long';

export type CustomSeconds = { ok: true; seconds: number } | { ok: false; problem: ThresholdProblem };

// A plain decimal number, as people type one: a sign, digits with at most one point, an exponent.
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/**
 * What the custom-seconds field holds, read from its text exactly as typed: a whole number of seconds from 1 to
 * 86400, or the one reason it is not. "1e3" and "60.0" are whole numbers; spaces around the text do not count.
 */
export function readCustomSeconds(text: string): CustomSeconds {
  const typed = text.trim();
  if (typed === '') return { ok: false, problem: 'empty' };
  if (!NUMBER.test(typed)) return { ok: false, problem: 'not-a-number' };
  const seconds = Number(typed);
  if (seconds < MIN_THRESHOLD_SECONDS) return { ok: false, problem: 'too-short' };
  if (seconds > MAX_THRESHOLD_SECONDS) return { ok: false, problem: 'too-long' };
  if (!Number.isInteger(seconds)) return { ok: false, problem: 'fraction' };
  return { ok: true, seconds };
}

/** Whether a threshold from elsewhere (a saved file, a reply) is one the alarm can work with. */
export function isValidThreshold(seconds: unknown): seconds is number {
  return (
    typeof seconds === 'number' &&
    Number.isInteger(seconds) &&
    seconds >= MIN_THRESHOLD_SECONDS &&
    seconds <= MAX_THRESHOLD_SECONDS
  );
}

/** What the custom field says about a problem: one message for what is typed now. */
export function thresholdMessage(problem: ThresholdProblem): string {
  const longest = formatCount(MAX_THRESHOLD_SECONDS);
  switch (problem) {
    case 'empty':
      return t`Type a whole number of seconds, from 1 to ${longest}.`;
    case 'not-a-number':
      return t`Not a number: type a whole number of seconds, from 1 to ${longest}.`;
    case 'too-short':
      return t`Too short: the shortest wait is 1 second.`;
    case 'fraction':
      return t`Whole seconds only: type a number without a fraction.`;
    case 'too-long':
      return t`Too long: the longest wait is ${longest} seconds (one day).`;
  }
}
