// A no-break space keeps each number on the line of its unit when a narrow tile wraps the text.
const NBSP = '\u00a0';

/**
 * A length of time for people: "2 h 05 min", "45 min", "46 s". Under a minute it reads in seconds; from a minute
 * on, in minutes rounded to the nearest (108 s read "2 min"), so a figure reads as close to what was counted as
 * its unit allows. Nothing, or anything that is not a positive number, reads "0 min".
 */
export function formatDuration(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.round(seconds) : 0;
  if (whole === 0) return `0${NBSP}min`;
  if (whole < 60) return `${whole}${NBSP}s`;
  const totalMinutes = Math.round(whole / 60);
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  if (hours === 0) return `${minutes}${NBSP}min`;
  return `${hours}${NBSP}h ${String(minutes).padStart(2, '0')}${NBSP}min`;
}
