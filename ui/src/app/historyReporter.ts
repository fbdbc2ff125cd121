import type { HistoryEntry, RecordingState } from '../lib/history';
import { utcOffsetAt } from '../lib/localDay';

/** What the reporter hears from the idle monitor; `at` is Unix ms. Mirrors the monitor store's events. */
export type ReporterEvent =
  /** A successful idle read while monitoring; a read of 0 is one focus second. */
  | { type: 'tick'; at: number; idleSeconds: number; threshold: number }
  /** The alarm sounded: one nag. */
  | { type: 'alarm'; at: number }
  | { type: 'paused'; at: number }
  | { type: 'resumed'; at: number };

type ReportedState = 'active' | 'away' | 'paused';

/** The stretch under way, not yet sent: the history view draws it up to now. */
export interface OpenStretch {
  state: ReportedState;
  start: number;
}

export interface ReporterOptions {
  /** `last` marks the final report, sent even when empty. */
  send: (entries: HistoryEntry[], last?: boolean) => Promise<RecordingState>;
  /** The longest time what is pending waits, when nothing asks for it to be sent at once. */
  batchMs?: number;
  /** Reads further apart than this mean the page did not run in between (a machine asleep): the stretch
   * under way ends at the last read instead of spanning the gap. */
  gapMs?: number;
  /** Entries kept for another try while the back end cannot take them; the oldest go first. */
  maxPending?: number;
}

export const BATCH_MS = 60_000;
export const GAP_MS = 30_000;
export const MAX_PENDING = 5000;

const MINUTE_MS = 60_000;

/**
 * Turns the monitor's events into `record_history` batches: stretches at the machine, away and paused, nags,
 * and focus seconds per local minute. An alarm, the end of an away stretch, a pause and a resume are sent at
 * once; anything else waits at most a minute, checked as the events arrive, so a closed app wakes for no timer
 * of its own. The stretch under way is sent when it ends, or by `sendOnExit` when the page goes away.
 *
 * "Away" runs from the last input to the return, once the idle time reached the threshold: both ends are read
 * back from the idle time of the tick that saw them. No stretch starts before the one before it ended, and
 * none claims time before the monitor first read, so nothing is counted twice or made up.
 *
 * Batches go out one at a time, in order. A batch the back end could not take is kept and tried again with
 * the next one. While the history is not kept, nothing is sent and nothing piles up.
 *
 * Main thread (the page's event loop) only.
 */
export class HistoryReporter {
  private open: OpenStretch | null = null;
  /** The end of the last stretch: the earliest a new one may start. */
  private floor = Number.NEGATIVE_INFINITY;
  private lastTickAt: number | null = null;
  private lastIdle: number | null = null;
  private pending: HistoryEntry[] = [];
  /** Focus seconds by the start of their local minute. */
  private focus = new Map<number, number>();
  private lastBatchAt: number | null = null;
  private isKeeping = true;
  private queue: Promise<void> = Promise.resolve();
  private readonly send: ReporterOptions['send'];
  private readonly batchMs: number;
  private readonly gapMs: number;
  private readonly maxPending: number;
  /** The last failure told, so a back end that keeps failing the same way is told of once, not every minute. */
  private lastFailure: string | null = null;
  private readonly sentListeners = new Set<(entries: readonly HistoryEntry[]) => void>();
  /** The back end's word on the last batch; null before the first. */
  recording: RecordingState | null = null;

  constructor({ send, batchMs = BATCH_MS, gapMs = GAP_MS, maxPending = MAX_PENDING }: ReporterOptions) {
    this.send = send;
    this.batchMs = batchMs;
    this.gapMs = gapMs;
    this.maxPending = maxPending;
  }

  handle(event: ReporterEvent): void {
    this.lastBatchAt ??= event.at;
    let isUrgent = false;
    switch (event.type) {
      case 'tick':
        isUrgent = this.onTick(event.at, event.idleSeconds, event.threshold);
        break;
      case 'alarm':
        this.add({ type: 'nag', at: event.at, utcOffset: utcOffsetAt(event.at) });
        isUrgent = true;
        break;
      case 'paused':
        if (this.open?.state !== 'paused') {
          this.close(event.at);
          this.begin('paused', event.at);
        }
        this.lastTickAt = null;
        this.lastIdle = null;
        isUrgent = true;
        break;
      case 'resumed':
        if (this.open?.state === 'paused') this.close(event.at);
        if (!this.open) this.begin('active', event.at);
        isUrgent = true;
        break;
    }
    if (isUrgent || event.at - this.lastBatchAt >= this.batchMs) void this.flush(event.at);
  }

  /** The stretch under way, if any. */
  openStretch(): OpenStretch | null {
    return this.open ? { ...this.open } : null;
  }

  /** Turns keeping on or off at `at`. Off drops what is pending; on starts the stretch under way afresh at `at`,
   * so no time from while the history was off is kept. */
  setKeeping(isKeeping: boolean, at: number): void {
    if (isKeeping === this.isKeeping) return;
    this.isKeeping = isKeeping;
    if (!isKeeping) {
      this.pending = [];
      this.focus.clear();
    } else if (this.open) {
      this.open = { ...this.open, start: Math.max(this.open.start, at) };
    }
  }

  /** Sends what is pending now; resolves once the back end has answered (or failed). */
  flush(at: number = Date.now()): Promise<void> {
    this.lastBatchAt = at;
    this.queue = this.queue.then(() => this.sendPending());
    return this.queue;
  }

  /** Hears of each batch the back end took. Returns the unsubscribe. */
  onSent(listener: (entries: readonly HistoryEntry[]) => void): () => void {
    this.sentListeners.add(listener);
    return () => this.sentListeners.delete(listener);
  }

  /** Resolves once every batch asked for so far has had its answer. */
  settled(): Promise<void> {
    return this.queue;
  }

  /** The page is going away: ends the stretch under way at `at` and sends everything. */
  sendOnExit(at: number): Promise<void> {
    this.close(at);
    this.lastTickAt = null;
    this.lastIdle = null;
    return this.flush(at);
  }

  /** The back end is about to end: ends the stretch under way at `at` and sends everything as the last report,
   * even an empty one, since the back end waits for it. */
  sendLast(at: number): Promise<void> {
    this.close(at);
    this.lastTickAt = null;
    this.lastIdle = null;
    this.lastBatchAt = at;
    this.queue = this.queue.then(() => this.sendPending(true));
    return this.queue;
  }

  /** Returns whether the tick ended an away stretch (a batch to send at once). */
  private onTick(at: number, idle: number, threshold: number): boolean {
    if (this.lastTickAt !== null && at - this.lastTickAt > this.gapMs && this.open) {
      this.close(this.lastTickAt);
    }
    const previousIdle = this.lastIdle;
    this.lastTickAt = at;
    this.lastIdle = idle;
    if (idle === 0) this.addFocusSecond(at);

    // With a threshold of 0 every read would be "away": there is no telling away from here, so none is kept.
    const isIdleEnough = threshold > 0 && idle >= threshold;
    const lastInput = at - idle * 1000;
    if (!this.open) {
      // The first read of the run claims nothing before it; after a gap or an exit, back to the last end.
      const start = this.floor === Number.NEGATIVE_INFINITY ? at : Math.max(lastInput, this.floor);
      this.begin(isIdleEnough ? 'away' : 'active', start);
      return false;
    }
    if (this.open.state === 'active' && isIdleEnough) {
      this.close(lastInput);
      this.begin('away', lastInput);
      return false;
    }
    // Back from away: the idle time fell, so there was input, the latest one `idle` seconds ago.
    if (this.open.state === 'away' && previousIdle !== null && idle < previousIdle) {
      this.close(lastInput);
      this.begin('active', lastInput);
      return true;
    }
    return false;
  }

  private begin(state: ReportedState, at: number): void {
    this.open = { state, start: Math.max(at, this.floor) };
  }

  /** Ends the stretch under way at `at` (never before it began) and queues it unless it is empty. */
  private close(at: number): void {
    const open = this.open;
    if (!open) return;
    this.open = null;
    const end = Math.max(at, open.start);
    this.floor = end;
    if (end > open.start) {
      this.add({ type: 'stretch', state: open.state, start: open.start, end, utcOffset: utcOffsetAt(open.start) });
    }
  }

  private add(entry: HistoryEntry): void {
    if (this.isKeeping) this.pending.push(entry);
  }

  private addFocusSecond(at: number): void {
    if (!this.isKeeping) return;
    // Every zone in use is a whole number of minutes from UTC: a local minute starts on a UTC minute.
    const minute = at - (((at % MINUTE_MS) + MINUTE_MS) % MINUTE_MS);
    this.focus.set(minute, (this.focus.get(minute) ?? 0) + 1);
  }

  private async sendPending(last = false): Promise<void> {
    const focus = [...this.focus].map(
      ([at, seconds]): HistoryEntry => ({ type: 'focus', at, seconds, utcOffset: utcOffsetAt(at) }),
    );
    const entries = [...this.pending, ...focus];
    this.pending = [];
    this.focus.clear();
    if (!this.isKeeping || (entries.length === 0 && !last)) return;
    try {
      this.recording = await (last ? this.send(entries, true) : this.send(entries));
    } catch (error) {
      if (String(error) !== this.lastFailure) console.error('Failed to record history:', error);
      this.lastFailure = String(error);
      // Kept for the next batch; the back end adds up focus entries of one minute, so a minute sent in two
      // parts counts once in full.
      const kept = [...entries, ...this.pending];
      if (kept.length > this.maxPending) {
        console.error(`History: ${kept.length - this.maxPending} entries the back end could not take were dropped`);
      }
      this.pending = kept.slice(-this.maxPending);
      return;
    }
    this.lastFailure = null;
    for (const listener of this.sentListeners) listener(entries);
  }
}
