import { plural, t } from '@lingui/core/macro';
import { ChevronLeft, ChevronRight, Zap } from 'lucide-react';

import { Caps } from '../../components/ui/Caps';
import { formatDuration } from '../../lib/duration';
import { formatCount } from '../../lib/format';
import type { DaySummary } from '../../lib/history';
import { formatDay, formatWeekdayInColumn } from '../../lib/localDay';

interface WeekChartProps {
  days: readonly DaySummary[];
  today: string;
  selected: string;
  onSelect: (date: string) => void;
  onPreviousWeek: () => void;
  /** Absent on the week that ends today: there is nothing after it. */
  onNextWeek?: (() => void) | undefined;
}

const BAR_HEIGHT = 72;
/** A short day still shows as a short bar: the scale is at least a quarter of an hour. */
const SMALLEST_SCALE_SECONDS = 15 * 60;

/** The accessible name of a day's bar: everything it shows, in words. */
export function dayLabel(day: DaySummary, today: string): string {
  const longDay = formatDay(day.date, 'long');
  const name = day.date === today ? t`Today, ${longDay}` : longDay;
  const focus = formatDuration(day.focusSeconds);
  return plural(day.nags, {
    one: `${name}: ${focus} focus, # nag`,
    other: `${name}: ${focus} focus, # nags`,
  });
}

/** "Mon 14 Dec · 2 h 05 min focus · 3 nags": the chosen bar's day in a line under the chart. */
function chosenLine(day: DaySummary): string {
  const weekday = formatDay(day.date, 'weekday');
  const date = formatDay(day.date, 'short');
  const focus = formatDuration(day.focusSeconds);
  return plural(day.nags, {
    one: `${weekday} ${date} · ${focus} focus · # nag`,
    other: `${weekday} ${date} · ${focus} focus · # nags`,
  });
}

function Bar({ day, scale, isToday }: { day: DaySummary; scale: number; isToday: boolean }) {
  const height = day.focusSeconds > 0 ? Math.max(3, Math.round((day.focusSeconds / scale) * BAR_HEIGHT)) : 0;
  return (
    <svg width="100%" height={BAR_HEIGHT} aria-hidden className="block overflow-visible">
      <rect x="22%" y={0} width="56%" height={BAR_HEIGHT} rx={5} className="fill-white/[0.03]" />
      {height > 0 && (
        <rect
          x="22%"
          y={BAR_HEIGHT - height}
          width="56%"
          height={height}
          rx={Math.min(5, height / 2)}
          className={isToday ? 'fill-orange-500' : 'fill-orange-400/55'}
        />
      )}
    </svg>
  );
}

/** Focus time of seven days as bars, each day's nags over its bar; a bar chooses the day of the timeline. */
export function WeekChart({ days, today, selected, onSelect, onPreviousWeek, onNextWeek }: WeekChartProps) {
  const scale = Math.max(SMALLEST_SCALE_SECONDS, ...days.map((day) => day.focusSeconds));
  const first = days[0]?.date;
  const last = days.at(-1)?.date;
  const chosen = days.find((day) => day.date === selected);
  const range = first && last ? `${formatDay(first, 'short')} – ${formatDay(last, 'short')}` : '';
  return (
    <section aria-labelledby="history-week" className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-2">
        <div>
          <h2 id="history-week" className="text-xs font-black tracking-widest text-orange-400">
            <Caps text={onNextWeek ? t`Week` : t`This week`} />
          </h2>
          <p className="text-[11px] text-zinc-500">{range}</p>
        </div>
        <div className="flex gap-1">
          <button
            type="button"
            aria-label={t`Previous week`}
            className="cursor-pointer rounded-lg p-1.5 text-zinc-400 transition hover:bg-white/10 hover:text-white"
            onClick={onPreviousWeek}
          >
            <ChevronLeft size={16} aria-hidden className="rtl:-scale-x-100" />
          </button>
          <button
            type="button"
            aria-label={t`Next week`}
            // Not `disabled`: the step that reaches this week would take the focus from under the user.
            aria-disabled={!onNextWeek}
            className="cursor-pointer rounded-lg p-1.5 text-zinc-400 transition hover:bg-white/10 hover:text-white aria-disabled:cursor-default aria-disabled:opacity-30 aria-disabled:hover:bg-transparent"
            onClick={() => onNextWeek?.()}
          >
            <ChevronRight size={16} aria-hidden className="rtl:-scale-x-100" />
          </button>
        </div>
      </div>
      <div role="group" aria-label={t`Focus time per day`} className="grid grid-cols-7 gap-1">
        {days.map((day) => {
          const isToday = day.date === today;
          const isSelected = day.date === selected;
          return (
            <button
              key={day.date}
              type="button"
              aria-pressed={isSelected}
              aria-label={dayLabel(day, today)}
              className={`flex min-w-0 cursor-pointer flex-col items-center gap-1 rounded-xl border px-0.5 pt-1 pb-1.5 transition-colors ${isSelected ? 'border-white/15 bg-white/10' : 'border-transparent hover:bg-white/5'}`}
              onClick={() => onSelect(day.date)}
            >
              <span
                aria-hidden
                className={`flex h-3.5 items-center gap-px text-[10px] font-bold tabular-nums ${day.nags > 0 ? 'text-orange-300' : 'text-transparent'}`}
              >
                <Zap size={9} fill="currentColor" />
                {formatCount(day.nags)}
              </span>
              <Bar day={day} scale={scale} isToday={isToday} />
              <span
                aria-hidden
                className={`text-[10px] font-bold uppercase ${isToday ? 'text-orange-400' : 'text-zinc-500'}`}
              >
                {formatWeekdayInColumn(day.date)}
              </span>
              <span
                aria-hidden
                className={`size-1 rounded-full ${isToday ? 'bg-orange-400' : 'bg-transparent'}`}
              />
            </button>
          );
        })}
      </div>
      {chosen && (
        // The chosen bar's own name says this to a screen reader already.
        <p aria-hidden className="text-center text-[11px] font-medium text-zinc-400">
          {chosenLine(chosen)}
        </p>
      )}
    </section>
  );
}
