import { describe, expect, it, vi } from 'vitest';

import type { HistoryEntry, RecordingState } from '../lib/history';
import { utcOffsetAt } from '../lib/localDay';
import { HistoryReporter, type ReporterEvent } from './historyReporter';

// 09:00:00 local time: a minute starts here.
const T0 = new Date(2026, 11, 16, 9, 0, 0).getTime();
const s = (seconds: number) => T0 + seconds * 1000;
const offset = utcOffsetAt(T0);

function setUp(reply: () => Promise<RecordingState> = async () => ({ recording: true, reason: null })) {
  const batches: HistoryEntry[][] = [];
  const send = vi.fn(async (entries: HistoryEntry[]) => {
    batches.push(entries);
    return reply();
  });
  const reporter = new HistoryReporter({ send });
  /** One tick a second from `from` seconds on, reading each idle time in turn. */
  const ticks = async (from: number, idles: number[], threshold = 3) => {
    for (const [index, idleSeconds] of idles.entries()) {
      reporter.handle({ type: 'tick', at: s(from + index), idleSeconds, threshold });
    }
    await reporter.settled();
  };
  const handle = async (event: ReporterEvent) => {
    reporter.handle(event);
    await reporter.settled();
  };
  return { reporter, send, batches, ticks, handle };
}

const stretch = (state: string, from: number, to: number) => ({
  type: 'stretch',
  state,
  start: s(from),
  end: s(to),
  utcOffset: offset,
});
const focus = (minute: number, seconds: number) => ({
  type: 'focus',
  at: T0 + minute * 60_000,
  seconds,
  utcOffset: utcOffsetAt(T0 + minute * 60_000),
});

describe('HistoryReporter', () => {
  it('sends the stretch at the machine and the one away, from the last input to the return, once back', async () => {
    const { batches, ticks } = setUp();
    // Threshold 3: input at 0 and 1 s, idle reaches 3 at 4 s, back at 7 s with an input 1 s before the read.
    await ticks(0, [0, 0, 1, 2, 3, 4, 5]);
    expect(batches).toEqual([]);
    await ticks(7, [1, 2]);
    expect(batches).toEqual([[stretch('active', 0, 1), stretch('away', 1, 6), focus(0, 2)]]);
  });

  it('sends a nag at once, with what was pending', async () => {
    const { batches, ticks, handle } = setUp();
    await ticks(0, [0, 1]);
    await handle({ type: 'alarm', at: s(2) });
    expect(batches).toEqual([[{ type: 'nag', at: s(2), utcOffset: offset }, focus(0, 1)]]);
  });

  it('sends the rest at most once a minute, one focus entry per local minute', async () => {
    const { batches, ticks } = setUp();
    await ticks(0, Array<number>(60).fill(0));
    expect(batches).toEqual([]);
    await ticks(60, [0]);
    expect(batches).toEqual([[focus(0, 60), focus(1, 1)]]);
    await ticks(61, Array<number>(59).fill(0));
    expect(batches).toHaveLength(1);
    await ticks(120, [1]);
    expect(batches).toEqual([[focus(0, 60), focus(1, 1)], [focus(1, 59)]]);
  });

  it('sends a pause and a resume at once, as stretches that meet', async () => {
    const { batches, ticks, handle } = setUp();
    await ticks(0, [0, 1]);
    await handle({ type: 'paused', at: s(2) });
    expect(batches).toEqual([[stretch('active', 0, 2), focus(0, 1)]]);
    await handle({ type: 'resumed', at: s(30) });
    expect(batches[1]).toEqual([stretch('paused', 2, 30)]);
    // A resume while the user is away: the away stretch starts at the resume, not at their last input.
    await ticks(31, [40, 41]);
    await handle({ type: 'paused', at: s(33) });
    expect(batches[2]).toEqual([stretch('away', 30, 33)]);
  });

  it('ends the stretch under way at the last read when the page did not run for a while', async () => {
    const { batches, ticks, reporter } = setUp();
    await ticks(0, [0, 0]);
    await ticks(600, [0]); // ten minutes asleep
    expect(reporter.openStretch()).toEqual({ state: 'active', start: s(600) });
    await reporter.flush(s(600));
    expect(batches).toEqual([[stretch('active', 0, 1), focus(0, 2), focus(10, 1)]]);
  });

  it('sends the stretch under way when the page goes away, and starts afresh after', async () => {
    const { batches, ticks, reporter } = setUp();
    await ticks(0, [0, 1, 2, 3, 4]);
    await reporter.sendOnExit(s(5));
    expect(batches).toEqual([[stretch('away', 0, 5), focus(0, 1)]]);
    expect(reporter.openStretch()).toBeNull();
  });

  it('counts no time away with a threshold of 0, and sends no stretch of no length', async () => {
    const { batches, ticks, reporter } = setUp();
    await ticks(0, [0, 1, 2, 0], 0);
    expect(reporter.openStretch()).toEqual({ state: 'active', start: s(0) });
    await reporter.sendOnExit(s(0));
    expect(batches).toEqual([[focus(0, 2)]]);
  });

  it('keeps a batch the back end could not take and sends it with the next one', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const { batches, ticks, handle } = setUp(async () => {
      if (fail) throw 'Command record_history not found';
      return { recording: true, reason: null };
    });
    await handle({ type: 'alarm', at: s(0) });
    fail = false;
    await ticks(1, [0]);
    await handle({ type: 'alarm', at: s(2) });
    expect(batches.at(-1)).toEqual([
      { type: 'nag', at: s(0), utcOffset: offset },
      { type: 'nag', at: s(2), utcOffset: offset },
      focus(0, 1),
    ]);
    expect(console.error).toHaveBeenCalledWith('Failed to record history:', 'Command record_history not found');
  });

  it('tells of a failure that repeats once, and again after a success', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const { handle } = setUp(async () => {
      if (fail) throw 'database is locked';
      return { recording: true, reason: null };
    });
    await handle({ type: 'alarm', at: s(0) });
    await handle({ type: 'alarm', at: s(1) });
    expect(console.error).toHaveBeenCalledTimes(1);
    fail = false;
    await handle({ type: 'alarm', at: s(2) });
    fail = true;
    await handle({ type: 'alarm', at: s(3) });
    expect(console.error).toHaveBeenCalledTimes(2);
  });

  it('keeps only the newest entries while the back end cannot take any', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const batches: HistoryEntry[][] = [];
    const reporter = new HistoryReporter({
      maxPending: 3,
      send: async (entries) => {
        batches.push(entries);
        throw 'database is locked';
      },
    });
    for (let index = 0; index < 5; index += 1) reporter.handle({ type: 'alarm', at: s(index) });
    await reporter.flush(s(5));
    expect(batches.at(-1)?.map((entry) => (entry.type === 'nag' ? entry.at : null))).toEqual([s(2), s(3), s(4)]);
  });

  it('sends nothing while the history is not kept, and keeps no time from then', async () => {
    const { batches, ticks, handle, reporter } = setUp();
    await ticks(0, [0]);
    reporter.setKeeping(false, s(1));
    await ticks(1, [0, 0]);
    await handle({ type: 'alarm', at: s(3) });
    expect(batches).toEqual([]);
    reporter.setKeeping(true, s(10));
    await ticks(10, [0]);
    await reporter.sendOnExit(s(20));
    expect(batches).toEqual([[stretch('active', 10, 20), focus(0, 1)]]);
  });

  it('sends one batch at a time, in order', async () => {
    const replies: ((state: RecordingState) => void)[] = [];
    const batches: HistoryEntry[][] = [];
    const reporter = new HistoryReporter({
      send: (entries) => {
        batches.push(entries);
        return new Promise((resolve) => replies.push(resolve));
      },
    });
    reporter.handle({ type: 'alarm', at: s(0) });
    await vi.waitFor(() => expect(batches).toHaveLength(1));
    reporter.handle({ type: 'alarm', at: s(1) });
    await Promise.resolve();
    expect(batches).toHaveLength(1);
    replies[0]?.({ recording: false, reason: 'off' });
    await vi.waitFor(() => expect(batches).toHaveLength(2));
    expect(batches.map((batch) => batch.map((entry) => entry.type === 'nag' && entry.at))).toEqual([[s(0)], [s(1)]]);
    expect(reporter.recording).toEqual({ recording: false, reason: 'off' });
  });
});
