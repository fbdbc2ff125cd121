// A no-break space keeps each number on the line of its unit when a narrow tile wraps the text.
const NBSP = '\u00a0';

/**
 * A length of time for people: "2 h 05 min", "45 min", "59 s". Minutes are whole (59.9 minutes stay 59 min)
 * so a total never reads more than was counted; anything that is not a positive number reads "0 min".
 */
export function formatDuration(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  if (whole === 0) return `0${NBSP}min`;
  if (whole < 60) return `${whole}${NBSP}s`;
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  if (hours === 0) return `${minutes}${NBSP}min`;
  return `${hours}${NBSP}h ${String(minutes).padStart(2, '0')}${NBSP}min`;
}
