import { t } from '@lingui/core/macro';
import { useId, useState } from 'react';

import { Caps } from '../../components/ui/Caps';
import { formatDuration } from '../../lib/duration';
import { formatCount } from '../../lib/format';
import { type DaySummary, presentTotal } from '../../lib/history';
import { formatClock, formatDay } from '../../lib/localDay';
import { segmentName } from './DayTimeline';
import type { Segment } from './timeline';

interface HistoryTablesProps {
  days: readonly DaySummary[];
  date: string;
  segments: readonly Segment[];
  nags: readonly number[];
}

// Every figure on one line: the window is narrow, and "10 h" over "00 min" reads as two numbers.
const cell = 'px-1 py-1 text-start font-medium whitespace-nowrap';
// A length of time may take two lines where a language writes it long ("10 godz. i 30 min").
const wrappingCell = 'px-1 py-1 text-start font-medium';
// A heading may break anywhere: a long language's word must not push the figures out of the window.
const headCell = 'px-1 py-1 text-start align-bottom text-[9px] font-bold wrap-anywhere text-zinc-500';

/**
 * The numbers of the week chart and of the day's timeline as tables. A screen reader always finds them; the
 * button shows them to everyone else too.
 */
export function HistoryTables({ days, date, segments, nags }: HistoryTablesProps) {
  const [isShown, setIsShown] = useState(false);
  const id = useId();
  const first = days[0]?.date;
  const last = days.at(-1)?.date;
  const longDay = formatDay(date, 'long');
  const range = first && last ? `${formatDay(first, 'short')} – ${formatDay(last, 'short')}` : '';
  const moments = [
    ...segments.map((segment) => ({
      at: segment.start,
      what: segmentName(segment),
      until: formatClock(segment.end),
      length: formatDuration((segment.end - segment.start) / 1000),
    })),
    ...nags.map((at) => ({ at, what: t({ message: 'Nag', comment: 'one sounding of the alarm, a tick on the timeline' }), until: '', length: '' })),
  ].sort((a, b) => a.at - b.at);

  return (
    <section className="flex flex-col gap-2">
      <button
        type="button"
        aria-expanded={isShown}
        aria-controls={id}
        className="cursor-pointer self-start rounded-lg px-2 py-1 text-[11px] font-bold text-zinc-400 transition hover:bg-white/10 hover:text-white"
        onClick={() => setIsShown((shown) => !shown)}
      >
        {isShown ? t`Hide the numbers` : t`Show the numbers`}
      </button>
      <div id={id} className={isShown ? 'flex flex-col gap-4 text-[10px] text-zinc-300' : 'sr-only'}>
        <table className="w-full tabular-nums">
          <caption className="pb-1 text-start text-[11px] font-bold text-zinc-400">
            {t({ message: `Week ${range}`, comment: 'caption of a table; range is two days, first – last' })}
          </caption>
          <thead>
            <tr>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Day', comment: 'table heading' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Focus', comment: 'a counter: time spent working' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Nags', comment: 'a counter: how many times the alarm sounded' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Away', comment: 'time away from the machine' })} /></th>
              <th scope="col" className={headCell}><Caps text={t`Longest stretch`} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Present without input', comment: 'the user was there (a video, a call) but did not type' })} /></th>
            </tr>
          </thead>
          <tbody>
            {days.map((day) => (
              <tr key={day.date} className="border-t border-white/5">
                <th scope="row" className={cell}>{formatDay(day.date, 'short')}</th>
                <td className={wrappingCell}>{formatDuration(day.focusSeconds)}</td>
                <td className={cell}>{formatCount(day.nags)}</td>
                <td className={wrappingCell}>{formatDuration(day.awaySeconds)}</td>
                <td className={wrappingCell}>{formatDuration(day.longestActiveSeconds)}</td>
                <td className={wrappingCell}>{formatDuration(presentTotal(day))}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <table className="w-full tabular-nums">
          <caption className="pb-1 text-start text-[11px] font-bold text-zinc-400">
            {t`Timeline, ${longDay}`}
          </caption>
          <thead>
            <tr>
              <th scope="col" className={headCell}><Caps text={t({ message: 'From', comment: 'table heading: start time' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'To', comment: 'table heading: end time' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'What', comment: 'table heading: at the machine, away, paused…' })} /></th>
              <th scope="col" className={headCell}><Caps text={t({ message: 'Length', comment: 'table heading: how long' })} /></th>
            </tr>
          </thead>
          <tbody>
            {moments.length === 0 && (
              <tr>
                <td colSpan={4} className={cell}>{t`Nothing recorded`}</td>
              </tr>
            )}
            {moments.map((moment) => (
              <tr key={`${moment.at}-${moment.what}`} className="border-t border-white/5">
                <th scope="row" className={cell}>{formatClock(moment.at)}</th>
                <td className={cell}>{moment.until}</td>
                <td className={wrappingCell}>{moment.what}</td>
                <td className={wrappingCell}>{moment.length}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
