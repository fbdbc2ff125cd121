import { i18n } from '@lingui/core';
import { msg, t } from '@lingui/core/macro';
import { type KeyboardEvent, useRef, useState } from 'react';

import { Caps } from '../../components/ui/Caps';
import { formatDuration } from '../../lib/duration';
import type { StretchState } from '../../lib/history';
import { formatClock, formatDay } from '../../lib/localDay';
import { presentReasonName } from './presentReasons';
import type { Segment } from './timeline';

const STATE_NAMES = {
  active: msg`At the machine`,
  away: msg({ message: 'Away', comment: 'time away from the machine' }),
  paused: msg`Paused`,
  present: msg({ message: 'Present without input', comment: 'the user was there (a video, a call) but did not type' }),
} as const;
const STATES = Object.keys(STATE_NAMES) as StretchState[];

/** What a stretch of the day was, in words. */
export function stateName(state: StretchState): string {
  return i18n._(STATE_NAMES[state]);
}

const stateLooks: Record<StretchState, { fill: string; swatch: string }> = {
  active: { fill: 'fill-orange-500', swatch: 'bg-orange-500' },
  away: { fill: 'fill-zinc-600', swatch: 'bg-zinc-600' },
  paused: { fill: 'fill-red-500/60', swatch: 'bg-red-500/60' },
  present: { fill: 'fill-indigo-400', swatch: 'bg-indigo-400' },
};

/** What a segment of the day was: its state, or for time present without input its reason where one was kept. */
export function segmentName(segment: Pick<Segment, 'state' | 'reason'>): string {
  return (segment.state === 'present' ? presentReasonName(segment.reason) : null) ?? stateName(segment.state);
}

/** "Away, 14:05 – 14:32, 27 min"; "In a call, 10:00 – 10:40, 40 min" */
export function segmentText(segment: Segment): string {
  const what = segmentName(segment);
  const from = formatClock(segment.start);
  const to = formatClock(segment.end);
  const length = formatDuration((segment.end - segment.start) / 1000);
  return t({ message: `${what}, ${from} – ${to}, ${length}`, comment: 'a stretch of the day: what, from, to, how long' });
}

interface DayTimelineProps {
  date: string;
  segments: readonly Segment[];
  nags: readonly number[];
  isToday: boolean;
}

const WIDTH = 1000;
const HEIGHT = 28;
const NAG_ROW = 8;
/** The narrowest a segment is drawn, in the strip's units (a thousandth of its width each). */
const THINNEST = 4;

/**
 * The selected day from its first to its last activity, one coloured segment per stretch and a tick over the
 * strip for each nag. The segments take the keyboard focus one at a time (arrow keys, Home, End); the one
 * under the pointer or the focus is told in words below the strip.
 */
export function DayTimeline({ date, segments, nags, isToday }: DayTimelineProps) {
  const [focused, setFocused] = useState(0);
  const [shown, setShown] = useState<number | null>(null);
  const rects = useRef<(SVGRectElement | null)[]>([]);
  const longDay = formatDay(date, 'long');
  const shortDay = formatDay(date, 'short');
  const title = isToday ? t`Today` : longDay;

  const first = segments[0]?.start;
  const last = segments.at(-1)?.end;
  const heading = (
    <h2 id="history-day" className="text-xs font-black tracking-widest text-orange-400">
      <Caps text={isToday ? t`Today’s timeline` : t`Timeline, ${shortDay}`} />
    </h2>
  );
  if (first === undefined || last === undefined) {
    return (
      <section aria-labelledby="history-day" className="flex flex-col gap-2">
        {heading}
        <p className="rounded-xl border border-white/5 bg-zinc-900/50 px-3 py-3 text-[11px] text-zinc-500">
          {isToday ? t`Nothing recorded on this day yet.` : t`Nothing recorded on this day.`}
        </p>
      </section>
    );
  }

  const span = Math.max(last - first, 1);
  const x = (at: number) => ((at - first) / span) * WIDTH;
  const current = Math.min(focused, segments.length - 1);
  const firstClock = formatClock(first);
  const lastClock = formatClock(last);
  const told = shown !== null && shown < segments.length ? segments[shown] : undefined;

  function moveFocus(event: KeyboardEvent<SVGRectElement>) {
    // The strip reads the way the page does: in a right-to-left language the later stretch is to the left.
    const ahead = getComputedStyle(event.currentTarget).direction === 'rtl' ? -1 : 1;
    const moves: Record<string, number> = {
      ArrowRight: current + ahead,
      ArrowDown: current + 1,
      ArrowLeft: current - ahead,
      ArrowUp: current - 1,
      Home: 0,
      End: segments.length - 1,
    };
    const next = moves[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const index = Math.max(0, Math.min(segments.length - 1, next));
    setFocused(index);
    setShown(index);
    rects.current[index]?.focus();
  }

  return (
    <section aria-labelledby="history-day" className="flex flex-col gap-2">
      {heading}
      <svg
        viewBox={`0 0 ${WIDTH} ${HEIGHT + NAG_ROW}`}
        preserveAspectRatio="none"
        width="100%"
        height={HEIGHT + NAG_ROW}
        role="group"
        aria-label={t`${title}: stretches from ${firstClock} to ${lastClock}`}
        className="block overflow-visible rtl:-scale-x-100"
        onMouseLeave={() => setShown(null)}
      >
        <rect x={0} y={NAG_ROW} width={WIDTH} height={HEIGHT} aria-hidden className="fill-white/[0.03]" />
        {nags.map((at) => (
          <rect key={at} x={x(at) - 2} y={0} width={4} height={NAG_ROW - 2} aria-hidden className="fill-orange-300" />
        ))}
        {segments.map((segment, index) => {
          const left = x(segment.start);
          const width = Math.max(THINNEST, x(segment.end) - left);
          return (
            <rect
              key={`${segment.start}-${segment.state}`}
              ref={(element) => {
                rects.current[index] = element;
              }}
              x={Math.min(left, WIDTH - width)}
              y={NAG_ROW}
              width={width}
              height={HEIGHT}
              tabIndex={index === current ? 0 : -1}
              role="img"
              aria-label={segmentText(segment)}
              className={`${stateLooks[segment.state].fill} cursor-default outline-none`}
              stroke={shown === index ? 'white' : 'none'}
              strokeWidth={2}
              vectorEffect="non-scaling-stroke"
              onMouseEnter={() => setShown(index)}
              onFocus={() => {
                setFocused(index);
                setShown(index);
              }}
              onBlur={() => setShown(null)}
              onKeyDown={moveFocus}
            />
          );
        })}
      </svg>
      <div className="flex justify-between text-[10px] font-medium text-zinc-500 tabular-nums" aria-hidden>
        <span>{formatClock(first)}</span>
        <span>{formatClock(last)}</span>
      </div>
      {/* For the pointer: a focused segment already says this by its own name, once. */}
      <p aria-hidden className="min-h-4 text-[11px] font-medium text-zinc-300">
        {told ? segmentText(told) : ''}
      </p>
      <ul
        // WebKit reads a list drawn without markers as a plain group unless the role is said.
        role="list"
        aria-label={t({ message: 'Colours', comment: 'the key of the timeline’s colours' })}
        className="flex flex-wrap gap-x-3 gap-y-1 text-[10px] text-zinc-500"
      >
        {STATES.map((state) => (
          // A block, not a flex row: WebKitGTK leaves text in a flex box out of what screen readers get.
          <li key={state}>
            <span aria-hidden className={`me-1 inline-block size-2 rounded-sm ${stateLooks[state].swatch}`} />
            {stateName(state)}
          </li>
        ))}
        <li>
          <span aria-hidden className="me-1 inline-block h-2 w-0.5 bg-orange-300" />
          {t({ message: 'Nag', comment: 'one sounding of the alarm, a tick on the timeline' })}
        </li>
      </ul>
    </section>
  );
}
