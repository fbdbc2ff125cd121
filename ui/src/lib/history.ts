import { invokeCommand } from './invoke';

/**
 * The history the back end keeps, and the commands that read, write, export and clear it. Every instant is Unix
 * ms with `utcOffset` (minutes east of UTC at that instant); a date is a local calendar day, "YYYY-MM-DD".
 */

export type StretchState = 'active' | 'away' | 'paused' | 'present';

/** What the page reports; the back end records "present" stretches itself. */
export type HistoryEntry =
  | { type: 'stretch'; state: Exclude<StretchState, 'present'>; start: number; end: number; utcOffset: number }
  | { type: 'nag'; at: number; utcOffset: number }
  | { type: 'focus'; at: number; seconds: number; utcOffset: number };

/** An entry of a batch the back end would not keep (out of range, malformed), by its index in the batch. */
export interface Refused {
  index: number;
  reason: string;
}

/** Whether the history is being kept, and why not ("off", or what went wrong with the database). A batch's
 * reply also names the entries it refused; the others were kept. */
export interface RecordingState {
  recording: boolean;
  reason?: string | null;
  refused?: Refused[];
}

/** Why the history is not being kept, as the back end says it; null while it is. */
export type NotKeptReason =
  | 'off'
  | 'disk-full'
  | 'read-only'
  | 'locked'
  | 'cannot-open'
  | 'newer-version'
  | 'damaged'
  | (string & {});

export interface HistoryStatus {
  kept: boolean;
  reason: NotKeptReason | null;
}

/** The back end's word on the history, from an answer or a `history-status` message; null when it is not one. */
export function historyStatusFrom(value: unknown): HistoryStatus | null {
  if (typeof value !== 'object' || value === null) return null;
  const { kept, reason } = value as { kept?: unknown; reason?: unknown };
  if (typeof kept !== 'boolean') return null;
  return { kept, reason: kept ? null : typeof reason === 'string' ? reason : null };
}

export async function loadHistoryStatus(): Promise<HistoryStatus | null> {
  return historyStatusFrom(await invokeCommand<unknown>('get_history_status'));
}

/** Why the user counted as present without input; "unknown" for time kept before the history kept reasons. */
export type PresentReason = 'call' | 'inhibitor' | 'fullscreen' | 'locked' | 'dnd' | 'unknown';

export interface DaySummary {
  date: string;
  /** Seconds with fresh keyboard or mouse input. */
  focusSeconds: number;
  nags: number;
  awaySeconds: number;
  longestActiveSeconds: number;
  /** Time present without input (a call, a locked screen, a film), by reason; only reasons with time. */
  presentSeconds?: Partial<Record<PresentReason | (string & {}), number>>;
}

/** A day's time present without input, all reasons together. */
export function presentTotal(day: DaySummary): number {
  return Object.values(day.presentSeconds ?? {}).reduce<number>((sum, seconds) => sum + (seconds ?? 0), 0);
}

export interface HistoryDays extends RecordingState {
  /** Days in a row with focus time, ending today (or yesterday while today has none yet). */
  streak: number;
  /** One per date of the range asked for, days without anything included. */
  days: DaySummary[];
}

export interface Stretch {
  state: StretchState;
  start: number;
  end: number;
  utcOffset: number;
  /** A present stretch's reason; null where the history did not keep one. */
  reason?: string | null;
}

export interface HistoryDay {
  date: string;
  stretches: Stretch[];
  nags: { at: number; utcOffset: number }[];
}

/** `last` marks the page's final report, the answer to the back end's `flush-history` on its way out. */
export function recordHistory(entries: HistoryEntry[], last = false): Promise<RecordingState> {
  return invokeCommand<RecordingState>('record_history', last ? { entries, last } : { entries });
}

export function loadHistoryDays(from: string, to: string, today: string): Promise<HistoryDays> {
  return invokeCommand<HistoryDays>('load_history_days', { from, to, today });
}

export function loadHistoryDay(date: string): Promise<HistoryDay> {
  return invokeCommand<HistoryDay>('load_history_day', { date });
}

/** Where the CSV was written; null when the user cancelled the save dialog. */
export async function exportHistory(): Promise<string | null> {
  const reply = await invokeCommand<{ path: string } | null>('export_history');
  return reply?.path ?? null;
}

export async function clearHistory(): Promise<void> {
  await invokeCommand('clear_history');
}

/** The streak for the status panel, and whether today has focus time yet (until it has, the streak may grow). */
export interface StreakReading {
  /** Null when there is no history to tell it (not kept, or not readable). */
  streak: number | null;
  hasFocusToday: boolean;
}

export async function loadStreak(today: string): Promise<StreakReading> {
  try {
    const { recording, streak, days } = await loadHistoryDays(today, today, today);
    const hasFocusToday = (days?.[0]?.focusSeconds ?? 0) > 0;
    if (typeof streak !== 'number') return { streak: null, hasFocusToday };
    return { streak: !recording && streak === 0 ? null : streak, hasFocusToday };
  } catch (error) {
    console.error('Failed to read the streak:', error);
    return { streak: null, hasFocusToday: false };
  }
}
