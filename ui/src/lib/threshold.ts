import { t } from '@lingui/core/macro';

import { isEnglish, pageLocale } from '../i18n/locale';
import { formatCount } from './format';

/** The waits offered as buttons, in seconds. */
export const THRESHOLD_PRESETS: readonly number[] = [10, 30, 45, 60, 180, 300, 600];

/** A preset's label: "10s", "1m" in English, each language's narrow unit elsewhere. */
export function thresholdLabel(seconds: number, locale: string | undefined = pageLocale()): string {
  const minutes = seconds >= 60 && seconds % 60 === 0;
  if (isEnglish(locale)) return minutes ? `${seconds / 60}m` : `${seconds}s`;
  return new Intl.NumberFormat(locale, {
    style: 'unit',
    unit: minutes ? 'minute' : 'second',
    unitDisplay: 'narrow',
  }).format(minutes ? seconds / 60 : seconds);
}

/**
 * The threshold a custom-seconds field holds: the leading whole number of its value (an optional sign, then
 * digits), so 2.5 gives 2 and 1e3 gives 1. A number field's value is empty unless the text forms a number;
 * an empty value, or one that starts with a point, gives null and leaves the threshold as it is.
 */
export function parseCustomSeconds(value: string): number | null {
  const leading = /^[+-]?\d+/.exec(value);
  if (!leading) return null;
  const seconds = Number(leading[0]);
  return seconds === 0 ? 0 : seconds; // "-0" counts as 0
}

/**
 * The longest wait a typed threshold may have, in seconds: one day. A back-to-work alarm has no use for
 * more, and a day stays far inside what every idle source can count (X11 counts idle milliseconds in 32
 * bits, which wrap after 49.7 days) and what the back end keeps (whole seconds, exact below 2^53).
 */
export const MAX_THRESHOLD_SECONDS = 86_400;

/** Why a typed threshold cannot be used, or null when it can. A negative one counts like its size. */
export function thresholdProblem(seconds: number): string | null {
  if (Math.abs(seconds) <= MAX_THRESHOLD_SECONDS) return null;
  const longest = formatCount(MAX_THRESHOLD_SECONDS);
  return t`Too long: the longest wait is ${longest} seconds (one day).`;
}
