function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** Idle time as hh:mm:ss; hours keep every digit past two (100 hours give 100:00:00). */
export function formatIdleTime(seconds: number): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  return [hours, minutes, seconds % 60].map(twoDigits).join(':');
}

/** Focus time in its largest whole unit: seconds, then minutes, then hours with one decimal. */
export function formatFocusTime(seconds: number): string {
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  return `${(seconds / 3600).toFixed(1)}h`;
}
