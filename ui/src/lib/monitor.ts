/**
 * The rules of the idle monitor, free of timers and commands so that they can be read and tested as tables.
 * Idle times are the whole seconds that `get_idle_time` reports; the threshold is whatever the user chose,
 * zero and negative values included.
 */

export interface AlarmRule {
  threshold: number;
  isRepeatEnabled: boolean;
}

/** A zero threshold divides nothing; a negative one counts like its absolute value. */
export function isMultipleOf(idle: number, threshold: number): boolean {
  return threshold !== 0 && idle % threshold === 0;
}

/** Repeat on: every positive multiple of the threshold. Repeat off: the threshold itself, once. */
export function isAlarmDue(idle: number, rule: AlarmRule): boolean {
  return rule.isRepeatEnabled ? idle > 0 && isMultipleOf(idle, rule.threshold) : idle === rule.threshold;
}

/**
 * Whether a due idle time lies strictly between the previous reading and this one, which happens when a
 * tick comes late (179, then 181). `previous` is the last successful reading of the current idle stretch,
 * or null when there is none (the monitor was paused or has not read yet). A reading below the previous one
 * belongs to a new stretch whose start was not seen, so it is judged by itself.
 *
 * Because the bound is strict, a threshold chosen at or below an idle time already read never counts as
 * passed: with repeat off it waits for the next stretch, with repeat on for its next multiple.
 */
export function passedDueIdle(previous: number | null, idle: number, rule: AlarmRule): boolean {
  if (previous === null || idle <= previous) return false;
  if (!rule.isRepeatEnabled) return previous < rule.threshold && rule.threshold < idle;
  const step = Math.abs(rule.threshold);
  if (step === 0 || !Number.isFinite(step)) return false;
  const lastMultipleBelow = Math.floor((idle - 1) / step) * step;
  return lastMultipleBelow > previous;
}

/** What one monitor tick does after reading the idle time. */
export type TickStep =
  /** play the active sound, then set the latch and count a nag */
  | 'play'
  /** stop the sound, then release the latch and count a focus tick */
  | 'stop'
  /** count a focus tick */
  | 'focus'
  /** release the latch without a command; a sound still playing plays to its end */
  | 'release'
  | 'none';

export interface TickInput {
  idle: number;
  previousIdle: number | null;
  rule: AlarmRule;
  isPlaying: boolean;
}

export function decideTick({ idle, previousIdle, rule, isPlaying }: TickInput): TickStep {
  const due = isAlarmDue(idle, rule) || passedDueIdle(previousIdle, idle, rule);
  if (due && !isPlaying) return 'play';
  if (idle === 0) return isPlaying ? 'stop' : 'focus';
  // Back between two reads: the idle time fell without a read of 0 (a brief return, a late tick). The user was
  // there, so the sound of the stretch before stops and its latch goes; held, it would silence the next stretch.
  if (isPlaying && previousIdle !== null && idle < previousIdle) return 'stop';
  if (isPlaying && rule.isRepeatEnabled && !isMultipleOf(idle, rule.threshold)) return 'release';
  return 'none';
}

/** One idle reading: what the alarm goes by, and, while presence holds it at 0, the input idle time behind it. */
export interface IdleReading {
  idle: unknown;
  heldInputIdle: number | null;
}

/** `get_idle_time {held: true}`'s reply, or a bare number from a back end that does not know the form; any other
 * reply is the reading as it came, for the monitor to refuse. */
export function idleReadingFrom(reply: unknown): IdleReading {
  if (typeof reply !== 'object' || reply === null || !('idle' in reply)) return { idle: reply, heldInputIdle: null };
  const { idle, heldInputIdle } = reply as { idle?: unknown; heldInputIdle?: unknown };
  const held = typeof heldInputIdle === 'number' && Number.isFinite(heldInputIdle) && heldInputIdle >= 0 ? heldInputIdle : null;
  return { idle, heldInputIdle: held };
}
