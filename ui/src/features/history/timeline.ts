import type { HistoryDay, Stretch, StretchState } from '../../lib/history';
import { dayBounds } from '../../lib/localDay';

export interface Segment {
  state: StretchState;
  start: number;
  end: number;
  /** Why, for time present without input. */
  reason?: string | null;
}

/** Stretches closer than this are drawn as one when they have the same state (a stretch sent in parts). */
const JOIN_MS = 1000;

/**
 * The strip of a day: its stretches cut to the day's local midnights, in order, pieces of one stretch (same state
 * and reason) joined;
 * a stretch of no length is left out.
 */
export function daySegments(day: HistoryDay, extra: readonly Stretch[] = []): Segment[] {
  const { start: dayStart, end: dayEnd } = dayBounds(day.date);
  const cut = [...day.stretches, ...extra]
    .map(({ state, start, end, reason }) => ({
      state,
      start: Math.max(start, dayStart),
      end: Math.min(end, dayEnd),
      ...(state === 'present' ? { reason: reason ?? null } : {}),
    }))
    .filter((segment) => segment.end > segment.start)
    .sort((a, b) => a.start - b.start || a.end - b.end);
  const joined: Segment[] = [];
  for (const segment of cut) {
    const last = joined.at(-1);
    if (last && last.state === segment.state && last.reason === segment.reason && segment.start - last.end <= JOIN_MS) {
      last.end = Math.max(last.end, segment.end);
    } else {
      joined.push({ ...segment });
    }
  }
  return joined;
}
