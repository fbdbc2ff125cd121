import { t } from '@lingui/core/macro';
import { ChevronLeft } from 'lucide-react';
import { useReducedMotion } from 'motion/react';
import * as motion from 'motion/react-m';
import { useEffect, useRef, useState } from 'react';

import { Button } from '../../components/ui/Button';
import { Caps } from '../../components/ui/Caps';
import {
  type DaySummary,
  type HistoryDay,
  type HistoryDays,
  type HistoryStatus,
  type Stretch,
  loadHistoryDay,
  loadHistoryDays,
} from '../../lib/history';
import { listenToBackend } from '../../lib/invoke';
import { addDays, dayBounds, localDate, utcOffsetAt, weekEndingOn } from '../../lib/localDay';
import { riseIn } from '../../lib/motion';
import { DayTimeline } from './DayTimeline';
import { HistoryActions } from './HistoryActions';
import { HistoryTables } from './HistoryTables';
import { historyStatusText, notKeptText } from './historyStatusText';
import { daySegments } from './timeline';
import { TodaySummary } from './TodaySummary';
import { WeekChart } from './WeekChart';

/** What the view needs of the page's reporter: pending entries sent before reading, and the stretch under way. */
export interface LiveHistory {
  flush: () => Promise<void>;
  openStretch: () => { state: 'active' | 'away' | 'paused'; start: number; lastInput?: number } | null;
  /** The history was cleared: nothing from before now is sent, and the stretch under way starts now. */
  forget?: () => void;
}

export interface HistoryViewProps {
  onBack: () => void;
  /** The "Keep a history" setting. */
  keepHistory: boolean;
  live?: LiveHistory;
  /** The back end's word on whether the history is kept, and whether it just started again. */
  status?: (HistoryStatus & { again?: boolean }) | null;
  now?: () => number;
}


// A reply of another shape is a failed read: it says so in the view instead of breaking what the view draws.
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

function checkedDays(reply: HistoryDays): HistoryDays {
  const valid =
    isRecord(reply) &&
    Array.isArray(reply.days) &&
    reply.days.every((day: unknown) => isRecord(day) && typeof day.date === 'string');
  if (!valid) throw t`the reply has an unexpected shape`;
  return reply;
}

function checkedDay(reply: HistoryDay): HistoryDay {
  const valid = isRecord(reply) && Array.isArray(reply.stretches) && Array.isArray(reply.nags);
  if (!valid) throw t`the reply has an unexpected shape`;
  return reply;
}

/** Each of today's figures at least as `shown` had it; another day's figures as they are. */
function notLess(shown: DaySummary | null, read: DaySummary): DaySummary {
  if (!shown || shown.date !== read.date) return read;
  const present = { ...shown.presentSeconds };
  for (const [reason, seconds] of Object.entries(read.presentSeconds ?? {}))
    present[reason] = Math.max(present[reason] ?? 0, seconds ?? 0);
  return {
    date: read.date,
    focusSeconds: Math.max(shown.focusSeconds, read.focusSeconds),
    nags: Math.max(shown.nags, read.nags),
    awaySeconds: Math.max(shown.awaySeconds, read.awaySeconds),
    longestActiveSeconds: Math.max(shown.longestActiveSeconds, read.longestActiveSeconds),
    presentSeconds: present,
  };
}

const emptyDay = (date: string): DaySummary => ({
  date,
  focusSeconds: 0,
  nags: 0,
  awaySeconds: 0,
  longestActiveSeconds: 0,
});

/**
 * Today's figures, a week of focus time as bars, a day's timeline and the same numbers as tables. Reads when it
 * opens, at each week step and each chosen day, and whenever the back end says the history changed (`history-changed`:
 * a nag, a stretch that ended, presence that began), each time after the page has sent what it was holding, so
 * today agrees with the status panel; the stretch under way is drawn up to now.
 */
export default function HistoryView({ onBack, keepHistory, live, status, now = Date.now }: HistoryViewProps) {
  const isMotionReduced = useReducedMotion() ?? false;
  const heading = useRef<HTMLHeadingElement>(null);
  const [openedAt] = useState(now);
  const today = localDate(openedAt);
  const [weekEnd, setWeekEnd] = useState(today);
  const [selected, setSelected] = useState(today);
  const [week, setWeek] = useState<HistoryDays | null>(null);
  const [todaySummary, setTodaySummary] = useState<DaySummary | null>(null);
  const [day, setDay] = useState<HistoryDay | null>(null);
  // Each read has its own error, cleared by its next read that works.
  const [weekError, setWeekError] = useState<string | null>(null);
  const [dayError, setDayError] = useState<string | null>(null);
  const error = weekError ?? dayError;
  // Bumped to read everything again (after clearing).
  const [generation, setGeneration] = useState(0);
  // Today's figures as last shown: none steps back while the view is open (only clearing starts them afresh). A
  // stretch that just ended is on its way to the disk for a moment, in neither the last read nor the page's
  // stretch under way; a read that raced a write saw less than the one before.
  const shownToday = useRef<DaySummary | null>(null);
  // Bumped when the back end says the history changed (a nag, a stretch that ended, presence that began), so
  // that today follows what happens while the view is open without a timer of its own.
  const [changes, setChanges] = useState(0);

  useEffect(() => listenToBackend('history-changed', () => setChanges((count) => count + 1)), []);

  useEffect(() => {
    heading.current?.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    let isLive = true;
    void (async () => {
      try {
        await live?.flush();
        const reply = checkedDays(await loadHistoryDays(addDays(weekEnd, -6), weekEnd, today));
        if (!isLive) return;
        setWeekError(null);
        setWeek(reply);
        const todays = reply.days.find((entry) => entry.date === today);
        if (todays) setTodaySummary(todays);
        else if (weekEnd === today) setTodaySummary(emptyDay(today));
      } catch (failure) {
        if (!isLive) return;
        console.error('Failed to read the history:', failure);
        const reason = String(failure);
        setWeekError(t`Could not read the history: ${reason}`);
      }
    })();
    return () => {
      isLive = false;
    };
  }, [weekEnd, today, generation, changes, live]);

  useEffect(() => {
    let isLive = true;
    void (async () => {
      try {
        await live?.flush();
        const reply = checkedDay(await loadHistoryDay(selected));
        if (!isLive) return;
        setDayError(null);
        setDay(reply);
      } catch (failure) {
        if (!isLive) return;
        console.error('Failed to read the day:', failure);
        const reason = String(failure);
        setDayError(t`Could not read the history: ${reason}`);
      }
    })();
    return () => {
      isLive = false;
    };
  }, [selected, generation, changes, live]);

  // The stretch under way belongs to today's strip, up to now.
  const open = selected === today ? live?.openStretch() : null;
  const current = now();
  const extra: Stretch[] = open ? [{ ...open, end: current, utcOffset: utcOffsetAt(open.start) }] : [];
  const shownDay = day?.date === selected ? day : { date: selected, stretches: [], nags: [] };
  const segments = daySegments(shownDay, extra);
  const nags = shownDay.nags.map((nag) => nag.at);

  // Today's longest stretch at the machine may be the one still going on, up to its last input: that is where it
  // ends once the idle time reaches the threshold, so the figure does not step back then.
  let summary = todaySummary;
  if (summary && open?.state === 'active') {
    const start = Math.max(open.start, dayBounds(today).start);
    const going = Math.floor(((open.lastInput ?? current) - start) / 1000);
    if (going > summary.longestActiveSeconds) summary = { ...summary, longestActiveSeconds: going };
  }
  // And time away counts the stretch away under way, up to now: it is written once the user is back.
  if (summary && open?.state === 'away') {
    const start = Math.max(open.start, dayBounds(today).start);
    summary = { ...summary, awaySeconds: summary.awaySeconds + Math.max(0, Math.floor((current - start) / 1000)) };
  }
  if (summary) {
    summary = notLess(shownToday.current, summary);
    shownToday.current = summary;
  }

  const days = week?.days.length ? week.days : weekEndingOn(weekEnd).map(emptyDay);
  // The live word of the back end first; the reply of the last read where none came yet.
  const notice = !keepHistory
    ? notKeptText('off')
    : status
      ? historyStatusText(status)
      : week && !week.recording
        ? notKeptText(week.reason ?? null)
        : null;

  function stepWeek(days: number) {
    const next = addDays(weekEnd, days);
    const end = next > today ? today : next;
    setWeekEnd(end);
    setSelected(end);
  }

  return (
    <motion.div
      {...riseIn(20, isMotionReduced)}
      className="glass-panel flex h-full w-full flex-col gap-6 overflow-y-auto rounded-[2rem] p-6 text-zinc-100 selection:bg-indigo-500/30"
    >
      <header className="flex shrink-0 items-center justify-between gap-4">
        <div className="min-w-0">
          <h1 ref={heading} tabIndex={-1} className="gradient-text text-3xl leading-[1.25] font-black tracking-tight break-words hyphens-auto outline-none">
            {t`History`}
          </h1>
          <p className="mt-1 text-[10px] font-medium tracking-[0.2em] text-zinc-500">
            <Caps text={t`Your days at the machine`} />
          </p>
        </div>
        <Button variant="framed" className="shrink-0" aria-label={t`Back`} onClick={onBack}>
          <ChevronLeft size={20} aria-hidden className="rtl:-scale-x-100" />
        </Button>
      </header>

      {notice !== null && (
        <p role="status" className="shrink-0 rounded-2xl border border-amber-500/30 bg-amber-500/10 px-4 py-3 text-[11px] font-medium text-amber-200">
          {notice}
        </p>
      )}
      {error && (
        <p role="alert" className="shrink-0 px-1 text-[11px] font-medium break-words text-red-400">
          {error}
        </p>
      )}

      <div className="flex shrink-0 flex-col gap-8">
        <TodaySummary summary={summary} />
        <WeekChart
          days={days}
          today={today}
          selected={selected}
          onSelect={setSelected}
          onPreviousWeek={() => stepWeek(-7)}
          onNextWeek={weekEnd < today ? () => stepWeek(7) : undefined}
        />
        <DayTimeline date={selected} segments={segments} nags={nags} isToday={selected === today} />
        <HistoryTables days={days} date={selected} segments={segments} nags={nags} />
        <HistoryActions
          onCleared={() => {
            live?.forget?.();
            shownToday.current = null;
            setTodaySummary(null);
            setDay(null);
            setGeneration((value) => value + 1);
          }}
        />
      </div>
    </motion.div>
  );
}
