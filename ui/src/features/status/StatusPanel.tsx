import { i18n } from '@lingui/core';
import { msg, plural, t } from '@lingui/core/macro';
import { CalendarDays, ChartColumn, Clock, Pause, Play, Settings, Volume2, Zap } from 'lucide-react';
import * as motion from 'motion/react-m';
import { type RefObject, memo, useCallback, useLayoutEffect, useRef, useState } from 'react';

import { Button } from '../../components/ui/Button';
import { Caps } from '../../components/ui/Caps';
import { DrawnText } from '../../components/ui/DrawnText';
import { ReplacedText } from '../../components/ui/ReplacedText';
import { StatTile } from '../../components/ui/StatTile';
import { StatusDot } from '../../components/ui/StatusDot';
import { type AppState, secondsToAlarm } from '../../lib/appState';
import { formatDuration } from '../../lib/duration';
import { formatCount, formatFocusTime, formatIdleTime, formatStreak } from '../../lib/format';
import { formatPauseEnd, isShowableInstant } from '../../lib/pause';
import { reasonLine } from '../../lib/presence';
import { SPRING } from '../../lib/motion';
import { type SoundProblem, soundProblemText } from '../../lib/soundOutcome';

export interface StatusPanelProps {
  idleSeconds: number;
  nags: number;
  focusTime: number;
  isPaused: boolean;
  /** The end of a timed pause, shown while it runs; null for a pause until resumed. */
  pausedUntil?: number | null;
  /** Days in a row with focus time; null without a history. */
  streak: number | null;
  onOpenSettings: () => void;
  onOpenHistory: () => void;
  onPreview: () => void;
  onPause: () => void;
  /** Said under the counters: why the history is not being kept, or that it is again. */
  historyNotice?: string | null;
  /** What Hoonk is doing, as every other surface shows it; null until the saved settings are in. */
  state?: AppState | null;
  /** Why the desktop itself reports no idle time now; null when it does. */
  quietNote?: string | null;
  /** Why the last alarm could not be heard; null once one is. */
  alarmProblem?: SoundProblem | null;
  /** Why the sound the user last listened to could not be heard; null when it was. */
  previewProblem?: SoundProblem | null;
}

const runningPill = {
  clock: 'text-zinc-600',
  idleColor: 'text-zinc-400',
  pill: 'border-zinc-800 bg-zinc-800/40 text-zinc-600 hover:bg-zinc-800 hover:text-zinc-300',
  pillText: msg`Pause Session`,
  PillIcon: Pause,
} as const;

/** The looks of the panel, one a state. */
const looks = {
  running: {
    header: 'bg-orange-600/10',
    title: msg`Current Status`,
    titleColor: 'text-orange-400',
    status: msg`Watching you...`,
    dot: 'watching',
    clock: 'text-zinc-600',
    idleColor: 'text-zinc-400',
    pill: 'border-zinc-800 bg-zinc-800/40 text-zinc-600 hover:bg-zinc-800 hover:text-zinc-300',
    pillText: msg`Pause Session`,
    PillIcon: Pause,
  },
  paused: {
    header: 'bg-red-500/10',
    title: msg`System Paused`,
    titleColor: 'text-red-500',
    status: msg`Monitoring Disabled`,
    dot: 'disabled',
    clock: 'text-red-700',
    idleColor: 'text-zinc-700',
    pill: 'border-red-500/30 bg-red-500/10 text-red-500 hover:bg-red-500/20',
    pillText: msg`Resume Monitoring`,
    PillIcon: Play,
  },
  quiet: {
    ...runningPill,
    header: 'bg-sky-500/10',
    title: msg({ message: 'Quiet for Now', comment: 'panel heading: something keeps the alarm from sounding; the reason follows' }),
    titleColor: 'text-sky-400',
    status: msg({ message: 'Holding the alarm', comment: 'panel status line while something keeps the alarm from sounding' }),
    dot: 'quiet',
  },
  sounding: {
    ...runningPill,
    header: 'bg-rose-500/15',
    title: msg({ message: 'Alarm Sounding', comment: 'panel heading while the alarm calls the user back' }),
    titleColor: 'text-rose-400',
    status: msg({ message: 'Come back!', comment: 'panel status line while the alarm calls the user back' }),
    dot: 'sounding',
  },
} as const;

/** A timed pause's end is worth reading: "Timer inactive" stays as faint as the paused look. */
const timedPauseColor = 'text-zinc-400';

// Room the clock line leaves for its text: the clock icon and the gap after it.
const CLOCK_ICON_ROOM = '1.5rem';
const WIDE_CHARACTER = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/u;

/**
 * The clock line keeps to one line in every language ("Untätig seit 01:02:05", "Paused until Wed 6:00 AM" beside
 * the History button): its type shrinks with the text's length, measured in the monospace font's advances (0.6em
 * a character, a full em for a CJK one), down to 9 px ("Inactivo desde hace 01:02:05" needs 9.6); a text still too long there wraps
 * between its words. A short text keeps the wider letter-spacing, a long one gives it up before shrinking.
 */
function clockLineLook(text: string): { fontSize: string; letterSpacing: string } {
  let ems = 0;
  for (const character of text) ems += WIDE_CHARACTER.test(character) ? 1.05 : 0.6;
  const roomy = ems <= 11;
  const spaced = roomy ? ems + 0.05 * [...text].length : ems;
  return {
    fontSize: `clamp(0.5625rem, calc((100cqi - ${CLOCK_ICON_ROOM}) / ${Math.max(spaced, 1).toFixed(2)}), 0.875rem)`,
    letterSpacing: roomy ? '0.05em' : 'normal',
  };
}

/** The line that says when the alarm comes, or why it will not: "Alarm after 3 min idle", "Alarm in 45 s",
 * "Alarm 2 of 5", the reason Hoonk keeps quiet. Null while paused. */
function alarmLine(state: AppState, idleSeconds: number): string | null {
  switch (state.state) {
    case 'watching': {
      const threshold = formatDuration(Math.abs(state.threshold));
      const left = secondsToAlarm(idleSeconds, state.threshold, state.repeat);
      if (idleSeconds === 0 || left === null) return t({ message: `Alarm after ${threshold} idle`, comment: 'threshold is a duration, e.g. 3 min' });
      const time = formatDuration(left);
      return t({ message: `Alarm in ${time}`, comment: 'time is what is left before the alarm, e.g. 45 s' });
    }
    case 'sounding': {
      const alarm = formatCount(state.alarm);
      const alarms = state.alarm;
      if (state.limit === null) return plural(alarms, { one: 'The alarm sounded once', other: 'The alarm sounded # times' });
      const limit = formatCount(state.limit);
      return t({ message: `Alarm ${alarm} of ${limit}`, comment: 'the alarms of this time away, and the most that will sound' });
    }
    case 'quiet':
      return reasonLine(state.reason);
    case 'paused':
      return null;
  }
}

/**
 * The gear. Rendered once, not with every reading: a motion component runs an effect after each of its renders,
 * work the panel's once-a-second render need not do.
 */
const SettingsButton = memo(function SettingsButton({ onClick }: { onClick: () => void }) {
  return (
    <motion.button
      type="button"
      aria-label={t`Settings`}
      className="cursor-pointer rounded-lg p-2 hover:bg-white/10"
      whileHover={{ rotate: 90 }}
      transition={SPRING}
      onClick={onClick}
    >
      <Settings size={20} className="text-zinc-600" aria-hidden />
    </motion.button>
  );
});

const noticeLook = 'line-clamp-2 border-b border-zinc-800 px-6 py-2 text-[11px] leading-snug text-ellipsis break-words';

/** Whether the box's content is taller than the box, followed as either changes size; `content` names what is
 * in it, so that the watch starts again (not once a second) when a part comes or goes. */
function useScrolls(box: RefObject<HTMLElement | null>, content: string): boolean {
  const [scrolls, setScrolls] = useState(false);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setScrolls(element.scrollHeight > element.clientHeight + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    for (const child of element.children) observer.observe(child);
    return () => observer.disconnect();
  }, [box, content]);
  return scrolls;
}

export function StatusPanel(props: StatusPanelProps) {
  const { idleSeconds, nags, focusTime, isPaused, streak, historyNotice = null } = props;
  // An end no clock can show is said as a pause without one rather than failing the panel.
  const pausedUntil = props.pausedUntil != null && isShowableInstant(props.pausedUntil) ? props.pausedUntil : null;
  const { onOpenSettings, onOpenHistory, onPreview, onPause, alarmProblem = null, previewProblem = null } = props;
  const { quietNote = null, state = null } = props;
  // One callback for the panel's whole life, calling the latest action: the gear then never renders again.
  const latestOpenSettings = useRef(onOpenSettings);
  latestOpenSettings.current = onOpenSettings;
  const openSettings = useCallback(() => latestOpenSettings.current(), []);
  // The readings' pause shows at once; the state follows with the same change.
  const shown = isPaused ? 'paused' : state === null || state.state === 'paused' || state.state === 'watching' ? 'running' : state.state;
  const look = looks[shown];
  const stateLine = !isPaused && state ? alarmLine(state, idleSeconds) : null;
  const idleTime = formatIdleTime(idleSeconds);
  const pauseEnd = pausedUntil === null ? '' : formatPauseEnd(pausedUntil, Date.now());
  const clockLine = !isPaused
    ? t`Idle for ${idleTime}`
    : pausedUntil === null
      ? t`Timer inactive`
      : t({ message: `Paused until ${pauseEnd}`, comment: 'pauseEnd is a time of day, with a weekday when not today' });
  const isTimedPause = isPaused && pausedUntil !== null;
  const { PillIcon } = look;
  const hasNotices = Boolean((!isPaused && quietNote) || historyNotice || alarmProblem || previewProblem);
  const middle = useRef<HTMLDivElement>(null);
  const middleScrolls = useScrolls(middle, JSON.stringify([isPaused, quietNote, historyNotice, alarmProblem, previewProblem]));

  // The card never leaves the window: the heading with its gear and the idle line above, the actions and the
  // footer below always show; the counters and whatever notices there are share the middle, which scrolls when
  // they do not all fit (three notices at once in German, say).
  return (
    <div className="flex max-h-full w-80 shrink-0 flex-col overflow-hidden rounded-3xl border border-zinc-800 bg-zinc-950 text-white shadow-2xl selection:bg-orange-500/30">
      <header className={`shrink-0 border-b border-zinc-800 px-6 pt-6 pb-4 transition-colors duration-500 ${look.header}`}>
        <div className="mb-4 flex items-start justify-between">
          <div>
            <h1 tabIndex={-1} className={`mb-1 text-xs font-black tracking-widest outline-none ${look.titleColor}`}>
              <Caps text={i18n._(look.title)} />
            </h1>
            <p className="text-xl font-bold">
              {i18n._(look.status)} <StatusDot variant={look.dot} beat={idleSeconds + focusTime} />
            </p>
          </div>
          <SettingsButton onClick={openSettings} />
        </div>
        <div className="flex gap-2">
          <div className="@container flex min-w-0 flex-1 items-center gap-2 rounded-xl border border-white/5 bg-black/40 p-3 inset-shadow-sm">
            <Clock size={16} className={`shrink-0 ${look.clock}`} aria-hidden />
            {/* A paragraph, not a bare span: WebKitGTK leaves text in a flex box out of what screen readers get. */}
            <p
              className={`min-w-0 font-mono leading-5 ${isTimedPause ? timedPauseColor : look.idleColor}`}
              style={clockLineLook(clockLine)}
            >
              <ReplacedText text={clockLine} />
            </p>
          </div>
          <button
            type="button"
            aria-label={t`History`}
            className="flex shrink-0 cursor-pointer items-center rounded-xl border border-white/5 bg-black/40 px-3 text-zinc-600 inset-shadow-sm transition-colors hover:bg-white/10 hover:text-zinc-300"
            onClick={onOpenHistory}
          >
            <CalendarDays size={18} aria-hidden />
          </button>
        </div>
        {/* Two lines at most even for a long application name and its reason: the ellipsis cuts what is shown,
            never what is read (the text is whole in the page, and whole in the tooltip). A new text node each
            second, as the idle line: WebKitGTK keeps its display link running for a text edited in place. */}
        {stateLine && (
          <p
            // A live region for a change of state only: the time left must not be read out each second.
            role={shown === 'running' ? undefined : 'status'}
            title={stateLine}
            className={`mt-2 line-clamp-2 text-xs font-semibold text-ellipsis break-words ${state?.state === 'quiet' ? 'text-sky-300' : state?.state === 'sounding' ? 'text-rose-300' : 'text-zinc-500'}`}
          >
            <ReplacedText text={stateLine} />
          </p>
        )}
      </header>

      <div
        ref={middle}
        // Reachable by the keyboard only while it has something to scroll to: WebKit scrolls no box by keys
        // unless it has the focus.
        tabIndex={middleScrolls ? 0 : undefined}
        role={middleScrolls ? 'region' : undefined}
        aria-label={middleScrolls ? t`Counters and notices` : undefined}
        className="min-h-0 overflow-y-auto overscroll-contain outline-offset-[-2px]"
      >
        {/* News first, the running figures after: what went wrong must not hide below the fold. Each notice keeps
            to two lines, cut with an ellipsis; its whole text is in the page for screen readers and in the tooltip. */}
        {!isPaused && quietNote && (
          <p title={quietNote} className={`${noticeLook} text-zinc-400`}>
            {quietNote}
          </p>
        )}
        {historyNotice && (
          <p role="status" title={historyNotice} className={`${noticeLook} font-medium text-amber-200`}>
            {historyNotice}
          </p>
        )}
        {alarmProblem && (
          <p role="status" title={soundProblemText('alarm', alarmProblem)} className={`${noticeLook} bg-rose-500/10 font-medium text-rose-300`}>
            {soundProblemText('alarm', alarmProblem)}
          </p>
        )}
        <section aria-label={t`Counters`} className="grid grid-cols-3 gap-2 border-b border-zinc-800 px-4 py-3">
          <StatTile symbol={<Zap size={14} className="text-orange-400" aria-hidden />} label={t({ message: 'Nags', comment: 'a counter: how many times the alarm sounded' })} value={formatCount(nags)} />
          <StatTile
            symbol={<ChartColumn size={14} className="text-rose-400" aria-hidden />}
            label={t({ message: 'Focus', comment: 'a counter: time spent working' })}
            value={formatFocusTime(focusTime)}
          />
          <StatTile symbol={<DrawnText text="🔥" className="text-[10px] font-black text-orange-400" />} label={t({ message: 'Streak', comment: 'a counter: days in a row with focus time' })} value={streak === null ? '–' : formatStreak(streak)} />
        </section>
      </div>

      <section className={`flex shrink-0 flex-col items-center gap-3 bg-zinc-900/20 px-6 ${hasNotices ? 'py-4' : 'py-6'}`}>
        <Button variant="accent" className="flex w-full items-center justify-center gap-3" onClick={onPreview}>
          <Volume2 size={18} aria-hidden />
          {t`Listen Sound`}
        </Button>
        {previewProblem && (
          <p role="status" title={soundProblemText('preview', previewProblem)} className="line-clamp-2 text-center text-xs font-medium text-ellipsis text-rose-300">
            {soundProblemText('preview', previewProblem)}
          </p>
        )}
        <button
          type="button"
          // Named apart from its capitals, which a screen reader would spell out.
          aria-label={i18n._(look.pillText)}
          className={`flex cursor-pointer items-center gap-2 rounded-full border px-6 py-2 text-[11px] font-bold tracking-widest uppercase transition-colors ${look.pill}`}
          onClick={onPause}
        >
          <PillIcon size={12} fill="currentColor" aria-hidden />
          {i18n._(look.pillText)}
        </button>
      </section>

      <footer className="shrink-0 border-t border-white/5 bg-zinc-900/40 px-6 py-3 text-center text-[9px] font-black tracking-[0.2em] text-zinc-700">
        <Caps text={t`Hoonk v0.1.0 – Beta`} />
      </footer>
    </div>
  );
}
