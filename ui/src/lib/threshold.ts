export interface ThresholdPreset {
  label: string;
  seconds: number;
}

export const THRESHOLD_PRESETS: readonly ThresholdPreset[] = [
  { label: '10s', seconds: 10 },
  { label: '30s', seconds: 30 },
  { label: '45s', seconds: 45 },
  { label: '1m', seconds: 60 },
  { label: '3m', seconds: 180 },
  { label: '5m', seconds: 300 },
  { label: '10m', seconds: 600 },
];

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
  return `Too long: the longest wait is ${MAX_THRESHOLD_SECONDS} seconds (one day).`;
}
