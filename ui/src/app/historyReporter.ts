import type { HistoryEntry, RecordingState, Refused } from '../lib/history';
import { utcOffsetAt } from '../lib/localDay';

/**
 * One reading of both clocks: `at` is the wall clock (Unix ms), only good for labelling an instant; `mono` is
 * the monotonic clock (ms, `performance.now()`), the one that measures how long something lasted.
 */
export interface Instant {
  at: number;
  mono: number;
}

export const systemClock = (): Instant => ({ at: Date.now(), mono: performance.now() });

/** What the reporter hears from the idle monitor. Mirrors the monitor store's events. */
export type ReporterEvent = Instant &
  (
    | /** A successful idle read while monitoring; a read of 0 is one focus second, unless presence held it at 0
     * with no input behind it (`heldInputIdle` above 0). */
    { type: 'tick'; idleSeconds: number; threshold: number; heldInputIdle?: number | null }
    /** The alarm sounded: one nag. */
    | { type: 'alarm' }
    | { type: 'paused' }
    | { type: 'resumed' }
    /** Working hours began or ended at `at`. */
    | { type: 'hours'; within: boolean }
  );

type ReportedState = 'active' | 'away' | 'paused';

/** The stretch under way, not yet sent: the history view draws it up to now. */
export interface OpenStretch {
  state: ReportedState;
  start: number;
  /** At the machine: the last input seen, where the stretch ends if the idle time reaches the threshold next. */
  lastInput?: number;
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
  /** The first wait before trying again after a write failed; it doubles up to `maxRetryMs`. */
  retryMs?: number;
  maxRetryMs?: number;
  clock?: () => Instant;
  /** Minutes east of UTC at an instant, as the time zone of the moment says. */
  offsetAt?: (at: number) => number;
}

export const BATCH_MS = 60_000;
export const GAP_MS = 30_000;
export const MAX_PENDING = 5000;
export const RETRY_MS = 30_000;
export const MAX_RETRY_MS = 15 * 60_000;
/** The two clocks may drift apart by a little (NTP slews the wall clock); more than this is a step. */
export const CLOCK_STEP_MS = 3000;

const MINUTE_MS = 60_000;
/** Minutes whose focus seconds are remembered, so a clock set back cannot count one minute twice. */
const COUNTED_MINUTES = 24 * 60;

interface Open extends OpenStretch {
  utcOffset: number;
}

/**
 * Turns the monitor's events into `record_history` batches: stretches at the machine, away and paused, nags,
 * and focus seconds per local minute. An alarm, the end of a stretch (at the machine, away, or either when
 * presence begins to hold the idle time), a pause and a resume are sent at once, so that an open history view
 * follows them; anything else waits at most a minute, checked as the events arrive, so a closed app wakes for no timer
 * of its own. The stretch under way is sent when it ends, or by `sendOnExit` when the page goes away.
 *
 * Time is measured on the monotonic clock: every instant sent is the wall-clock reading of the start of the
 * current timeline plus the monotonic time since. When the wall clock steps (set by hand, NTP, a machine that
 * slept), the two disagree; the stretch under way ends at the last reading before the step, and a new timeline
 * starts from the wall clock's new word. A stretch keeps the UTC offset of its start.
 *
 * Focus is the seconds with fresh input only. While presence holds the idle time at 0 (a call, a locked screen
 * with its switch on, a film), the back end keeps that time as present without input with its reason, and the
 * page keeps no stretch of its own over it: each second is in one stretch at most.
 *
 * "Away" runs from the last input to the return, once the idle time reached the threshold: both ends are read
 * back from the idle time of the tick that saw them. No stretch starts before the one before it ended, and
 * none claims time before the monitor first read, so nothing is counted twice or made up. A minute never holds
 * more than 60 focus seconds.
 *
 * Outside working hours no time away is kept: an away stretch ends where the hours end, time at the machine is
 * kept as ever, and once the idle time reaches the threshold nothing is kept until the user is back. An away
 * stretch never starts before the hours began, however long the user had been gone.
 *
 * Batches go out one at a time, in order. A batch the back end could not write (the promise rejects) is kept,
 * up to `maxPending` entries, and tried again after a back-off; entries it refused as invalid are dropped,
 * never sent again. While the history is not kept, nothing is sent and nothing piles up.
 *
 * Main thread (the page's event loop) only.
 */
export class HistoryReporter {
  private open: Open | null = null;
  /** The end of the last stretch: the earliest a new one may start. */
  private floor = Number.NEGATIVE_INFINITY;
  private isWithinHours = true;
  /** When working hours last began: the earliest an away stretch may start. */
  private awayFloor = Number.NEGATIVE_INFINITY;
  /** The wall-clock label of monotonic time `base.mono`; reset when the wall clock steps. */
  private base: Instant | null = null;
  /** The last event's monotonic time and the last tick's, with the idle time it read. */
  private lastMono: number | null = null;
  private lastTickMono: number | null = null;
  private lastIdle: number | null = null;
  /** The last input the ticks told of (a label); null before the first tick or after a gap. */
  private lastInputAt: number | null = null;
  private pending: HistoryEntry[] = [];
  /** Focus seconds not yet sent, by the start of their local minute, with the offset of that minute. */
  private focus = new Map<number, { seconds: number; utcOffset: number }>();
  /** Focus seconds counted per minute, sent or not. */
  private counted = new Map<number, number>();
  private lastBatchMono: number | null = null;
  /** After a failed write: no batch before this monotonic time, unless one must go now. */
  private retryAt: number | null = null;
  private retryWait: number;
  private isKeeping = true;
  private queue: Promise<void> = Promise.resolve();
  private readonly send: ReporterOptions['send'];
  private readonly batchMs: number;
  private readonly gapMs: number;
  private readonly maxPending: number;
  private readonly retryMs: number;
  private readonly maxRetryMs: number;
  private readonly clock: () => Instant;
  private readonly offsetAt: (at: number) => number;
  /** The last failure told, so a back end that keeps failing the same way is told of once, not every minute. */
  private lastFailure: string | null = null;
  private readonly sentListeners = new Set<(entries: readonly HistoryEntry[]) => void>();
  /** The back end's word on the last batch; null before the first. */
  recording: RecordingState | null = null;

  constructor({
    send,
    batchMs = BATCH_MS,
    gapMs = GAP_MS,
    maxPending = MAX_PENDING,
    retryMs = RETRY_MS,
    maxRetryMs = MAX_RETRY_MS,
    clock = systemClock,
    offsetAt = utcOffsetAt,
  }: ReporterOptions) {
    this.send = send;
    this.batchMs = batchMs;
    this.gapMs = gapMs;
    this.maxPending = maxPending;
    this.retryMs = retryMs;
    this.maxRetryMs = maxRetryMs;
    this.retryWait = retryMs;
    this.clock = clock;
    this.offsetAt = offsetAt;
  }

  handle(event: ReporterEvent): void {
    const at = this.observe(event);
    this.lastBatchMono ??= event.mono;
    let isUrgent = false;
    switch (event.type) {
      case 'tick':
        isUrgent =
          event.heldInputIdle != null
            ? this.onHeldTick(at, event.mono, event.heldInputIdle)
            : this.onTick(at, event.mono, event.idleSeconds, event.threshold);
        break;
      case 'alarm':
        this.add({ type: 'nag', at, utcOffset: this.offsetAt(at) });
        isUrgent = true;
        break;
      case 'paused':
        if (this.open?.state !== 'paused') {
          this.close(at);
          this.begin('paused', at);
        }
        this.lastTickMono = null;
        this.lastIdle = null;
        this.lastInputAt = null;
        isUrgent = true;
        break;
      case 'resumed':
        if (this.open?.state === 'paused') this.close(at);
        if (!this.open) this.begin('active', at);
        isUrgent = true;
        break;
      case 'hours':
        isUrgent = this.onHours(at, event.within);
        break;
    }
    if (this.retryAt === null) {
      if (isUrgent || event.mono - this.lastBatchMono >= this.batchMs) void this.flush(event);
    } else if (event.mono >= this.retryAt) {
      this.retryAt = null;
      void this.flush(event);
    }
  }

  /** The stretch under way, if any. */
  openStretch(): OpenStretch | null {
    if (!this.open) return null;
    const { state, start } = this.open;
    if (state !== 'active' || this.lastInputAt === null) return { state, start };
    return { state, start, lastInput: Math.max(start, this.lastInputAt) };
  }

  /** Turns keeping on or off. Off first ends and sends the stretch under way, so what was kept until then is
   * not lost; on starts the stretch under way afresh, so no time from while the history was off is kept. */
  setKeeping(isKeeping: boolean, instant: Instant = this.clock()): void {
    if (isKeeping === this.isKeeping) return;
    const at = this.observe(instant);
    if (!isKeeping) {
      const state = this.open?.state;
      this.close(at);
      // At once, not behind a batch still waiting for its answer: the back end hears of it before the setting.
      void this.deliver(this.takePending());
      this.isKeeping = false;
      if (state) this.begin(state, at);
    } else {
      this.isKeeping = true;
      this.restartAt(at);
    }
  }

  /** The kept history was cleared: nothing from before `instant` is sent, the stretch under way starts then. */
  forget(instant: Instant = this.clock()): void {
    const at = this.observe(instant);
    this.pending = [];
    this.focus.clear();
    this.counted.clear();
    this.restartAt(at);
  }

  /** Sends what is pending now, after any batch under way; resolves once the back end has answered (or failed). */
  flush(instant: Instant = this.clock()): Promise<void> {
    this.lastBatchMono = instant.mono;
    const entries = this.takePending();
    this.queue = this.queue.then(() => this.deliver(entries));
    return this.queue;
  }

  /** Tries a write again now, whatever the back-off says (the back end said the history is kept again). */
  retryNow(): Promise<void> {
    this.retryAt = null;
    this.retryWait = this.retryMs;
    return this.flush();
  }

  /** Hears of each batch the back end took, without the entries it refused. Returns the unsubscribe. */
  onSent(listener: (entries: readonly HistoryEntry[]) => void): () => void {
    this.sentListeners.add(listener);
    return () => this.sentListeners.delete(listener);
  }

  /** Resolves once every batch asked for so far has had its answer. */
  settled(): Promise<void> {
    return this.queue;
  }

  /** The page is going away: ends the stretch under way and sends everything at once. A batch still waiting
   * for its answer is not waited for: the page may be gone before it comes. */
  sendOnExit(instant: Instant = this.clock()): Promise<void> {
    this.close(this.observe(instant));
    this.lastTickMono = null;
    this.lastIdle = null;
    return this.deliver(this.takePending());
  }

  /** The back end is about to end: ends the stretch under way and sends everything as the last report, even
   * an empty one, since the back end waits for it. */
  sendLast(instant: Instant = this.clock()): Promise<void> {
    this.close(this.observe(instant));
    this.lastTickMono = null;
    this.lastIdle = null;
    this.lastBatchMono = instant.mono;
    const entries = this.takePending();
    this.queue = this.queue.then(() => this.deliver(entries, true));
    return this.queue;
  }

  /**
   * The label of `instant` on the current timeline. A wall clock that moved other than the monotonic one since
   * the last reading ends the stretch under way at that reading and starts a new timeline here.
   */
  private observe(instant: Instant): number {
    const { base } = this;
    const label = base ? base.at + (instant.mono - base.mono) : instant.at;
    if (base && Math.abs(instant.at - label) <= CLOCK_STEP_MS) {
      this.lastMono = instant.mono;
      return label;
    }
    if (base) {
      const state = this.open?.state;
      this.close(base.at + ((this.lastMono ?? base.mono) - base.mono));
      this.lastTickMono = null;
      this.lastIdle = null;
      this.floor = instant.at;
      if (state) this.begin(state, instant.at);
    }
    this.base = instant;
    this.lastMono = instant.mono;
    return instant.at;
  }

  private restartAt(at: number): void {
    this.floor = Math.max(this.floor, at);
    if (this.open) this.open = { ...this.open, start: Math.max(this.open.start, at), utcOffset: this.offsetAt(at) };
  }

  /** Returns whether working hours ended an away stretch (a batch to send at once). */
  private onHours(at: number, within: boolean): boolean {
    this.isWithinHours = within;
    if (within) {
      this.awayFloor = at;
      return false;
    }
    if (this.open?.state !== 'away') return false;
    this.close(at);
    return true;
  }

  /**
   * A tick while presence holds the idle time at 0 (a call, a locked screen with its switch on, a film): the
   * back end keeps that time as present without input, with its reason, so the stretch under way ends here and
   * none starts until the hold ends. Only input counts as focus. Returns whether a stretch ended (a batch to
   * send at once, so that the history view shows it).
   */
  private onHeldTick(at: number, mono: number, heldInputIdle: number): boolean {
    this.lastTickMono = mono;
    this.lastIdle = 0;
    this.lastInputAt = null;
    if (heldInputIdle === 0) this.addFocusSecond(at);
    if (!this.open) return false;
    this.close(at);
    return true;
  }

  /** Returns whether the tick ended a stretch (a batch to send at once). */
  private onTick(at: number, mono: number, idle: number, threshold: number): boolean {
    if (this.lastTickMono !== null && mono - this.lastTickMono > this.gapMs && this.open) {
      this.close(at - (mono - this.lastTickMono));
    }
    const previousIdle = this.lastIdle;
    this.lastTickMono = mono;
    this.lastIdle = idle;
    if (idle === 0) this.addFocusSecond(at);

    // With a threshold of 0 every read would be "away": there is no telling away from here, so none is kept.
    const isIdleEnough = threshold > 0 && idle >= threshold;
    const lastInput = at - idle * 1000;
    this.lastInputAt = lastInput;
    if (!this.open) {
      // Outside working hours, away: nothing is kept until the user is back. A first read still marks the start
      // of the run, so that an away stretch can start with the hours.
      if (isIdleEnough && !this.isWithinHours) {
        if (this.floor === Number.NEGATIVE_INFINITY) this.floor = at;
        return false;
      }
      // The first read of the run claims nothing before it; after a gap or an exit, back to the last end.
      const start = this.floor === Number.NEGATIVE_INFINITY ? at : Math.max(lastInput, this.floor);
      if (isIdleEnough) this.begin('away', Math.max(start, this.awayFloor));
      else this.begin('active', start);
      return false;
    }
    if (this.open.state === 'active' && isIdleEnough) {
      this.close(lastInput);
      if (this.isWithinHours) this.begin('away', Math.max(lastInput, this.awayFloor));
      // At once, as every end of a stretch: an open history view shows it within seconds.
      return true;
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
    const start = Math.max(at, this.floor);
    this.open = { state, start, utcOffset: this.offsetAt(start) };
  }

  /** Ends the stretch under way at `at` (never before it began) and queues it unless it is empty. */
  private close(at: number): void {
    const open = this.open;
    if (!open) return;
    this.open = null;
    const end = Math.max(at, open.start);
    this.floor = end;
    if (end > open.start) {
      this.add({ type: 'stretch', state: open.state, start: open.start, end, utcOffset: open.utcOffset });
    }
  }

  private add(entry: HistoryEntry): void {
    if (this.isKeeping) this.pending.push(entry);
  }

  private addFocusSecond(at: number): void {
    if (!this.isKeeping) return;
    // Every zone in use is a whole number of minutes from UTC: a local minute starts on a UTC minute.
    const minute = at - (((at % MINUTE_MS) + MINUTE_MS) % MINUTE_MS);
    const counted = this.counted.get(minute) ?? 0;
    if (counted >= 60) return;
    this.counted.delete(minute); // re-inserted last: the map's order is the order of use
    this.counted.set(minute, counted + 1);
    if (this.counted.size > COUNTED_MINUTES) this.counted.delete(this.counted.keys().next().value as number);
    const pending = this.focus.get(minute);
    if (pending) pending.seconds += 1;
    else this.focus.set(minute, { seconds: 1, utcOffset: this.offsetAt(minute) });
  }

  /** Everything waiting to be sent, taken out of the reporter. */
  private takePending(): HistoryEntry[] {
    const focus = [...this.focus].map(
      ([at, { seconds, utcOffset }]): HistoryEntry => ({ type: 'focus', at, seconds, utcOffset }),
    );
    const entries = [...this.pending, ...focus];
    this.pending = [];
    this.focus.clear();
    return entries;
  }

  private async deliver(entries: HistoryEntry[], last = false): Promise<void> {
    if (entries.length === 0 && !last) return;
    let reply: RecordingState;
    try {
      reply = await (last ? this.send(entries, true) : this.send(entries));
    } catch (error) {
      this.keepForRetry(entries, error);
      return;
    }
    this.lastFailure = null;
    this.retryAt = null;
    this.retryWait = this.retryMs;
    this.recording = reply;
    if (!reply.recording) return; // not kept, by the user's choice: nothing to try again
    const refused = refusedIndexes(reply.refused, entries.length);
    if (refused.size > 0) {
      const reasons = [...new Set(reply.refused?.map((item) => item.reason))].join('; ');
      console.error(`History: ${refused.size} of ${entries.length} entries refused and dropped: ${reasons}`);
    }
    const taken = entries.filter((_, index) => !refused.has(index));
    for (const listener of this.sentListeners) listener(taken);
  }

  /** Nothing of the batch was written: it waits for the next try, after a back-off, newest entries first kept. */
  private keepForRetry(entries: HistoryEntry[], error: unknown): void {
    if (String(error) !== this.lastFailure) console.error('Failed to record history:', error);
    this.lastFailure = String(error);
    if (!this.isKeeping) return; // turned off meanwhile: nothing more is sent
    const kept = [...entries, ...this.pending];
    if (kept.length > this.maxPending) {
      console.error(`History: ${kept.length - this.maxPending} entries the back end could not take were dropped`);
    }
    this.pending = kept.slice(-this.maxPending);
    this.retryAt = (this.lastMono ?? 0) + this.retryWait;
    this.retryWait = Math.min(this.retryWait * 2, this.maxRetryMs);
  }
}

function refusedIndexes(refused: readonly Refused[] | undefined, count: number): Set<number> {
  const indexes = new Set<number>();
  for (const item of refused ?? []) {
    if (Number.isInteger(item.index) && item.index >= 0 && item.index < count) indexes.add(item.index);
  }
  return indexes;
}
