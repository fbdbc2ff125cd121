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
