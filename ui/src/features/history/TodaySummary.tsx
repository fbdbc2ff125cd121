import { t } from '@lingui/core/macro';
import { Clock, Coffee, Flame, Phone, Zap } from 'lucide-react';
import type { ReactNode } from 'react';

import { Caps } from '../../components/ui/Caps';
import { formatDuration } from '../../lib/duration';
import { formatCount } from '../../lib/format';
import { type DaySummary, presentTotal } from '../../lib/history';
import { presentShares } from './presentReasons';

interface FigureProps {
  symbol: ReactNode;
  label: string;
  value: string;
}

function Figure({ symbol, label, value }: FigureProps) {
  return (
    <div className="flex flex-col justify-between gap-1 rounded-xl border border-white/5 bg-zinc-900/50 px-3 py-2">
      {/* A block, not a flex row: WebKitGTK leaves text in a flex box out of what screen readers get. */}
      <dt className="text-[10px] font-bold text-zinc-500">
        <span aria-hidden className="me-1.5 inline-block align-[-1px]">
          {symbol}
        </span>
        <Caps text={label} />
      </dt>
      <dd className="text-sm font-bold tracking-tight text-zinc-100">{value}</dd>
    </div>
  );
}

/** Today's figures; dashes until they are read. Time present without input has its figure and, below it,
 * its reasons. */
export function TodaySummary({ summary }: { summary: DaySummary | null }) {
  const show = (value: (day: DaySummary) => string) => (summary ? value(summary) : '–');
  return (
    <section aria-labelledby="history-today" className="flex flex-col gap-3">
      <h2 id="history-today" className="text-xs font-black tracking-widest text-orange-400">
        <Caps text={t`Today`} />
      </h2>
      <dl className="grid grid-cols-2 gap-2">
        <Figure
          symbol={<Flame size={12} className="text-rose-400" />}
          label={t({ message: 'Focus', comment: 'a counter: time spent working' })}
          value={show((day) => formatDuration(day.focusSeconds))}
        />
        <Figure symbol={<Zap size={12} className="text-orange-400" />} label={t({ message: 'Nags', comment: 'a counter: how many times the alarm sounded' })} value={show((day) => formatCount(day.nags))} />
        <Figure
          symbol={<Coffee size={12} className="text-zinc-400" />}
          label={t({ message: 'Away', comment: 'time away from the machine' })}
          value={show((day) => formatDuration(day.awaySeconds))}
        />
        <Figure
          symbol={<Clock size={12} className="text-amber-400" />}
          label={t`Longest stretch`}
          value={show((day) => formatDuration(day.longestActiveSeconds))}
        />
        <Figure
          symbol={<Phone size={12} className="text-indigo-400" />}
          label={t({ message: 'Present without input', comment: 'the user was there (a video, a call) but did not type' })}
          value={show((day) => formatDuration(presentTotal(day)))}
        />
      </dl>
      {summary && presentTotal(summary) > 0 && (
        <ul aria-label={t({ message: 'Present without input', comment: 'the user was there (a video, a call) but did not type' })} className="text-[10px] leading-snug text-zinc-400">
          {presentShares(summary).map((share) => (
            <li key={share}>{share}</li>
          ))}
        </ul>
      )}
      <p className="text-[10px] leading-snug text-zinc-500">
        {t`Focus counts the seconds with keyboard or mouse input. Longest stretch and Away count time at the machine and away from it: at the machine until the idle time reached the threshold, away from the last input to the return.`}{' '}
        {t`Present without input counts the time Hoonk kept quiet for a call, a locked screen, a full-screen window or the like: it is neither focus nor time away.`}
      </p>
    </section>
  );
}
