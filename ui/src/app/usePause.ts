import { useCallback, useEffect, useState } from 'react';

import { invokeCommand } from '../lib/invoke';
import { type TimedPause, isTimedPause, pauseEnd } from '../lib/pause';

/** A timed pause checks the wall clock at least this often, so that a machine that slept through the end of
 * the pause (timers do not count the time asleep) resumes within a minute of waking. */
export const PAUSE_CHECK_MS = 60_000;

export interface PauseOptions {
  /** The end of the timed pause that runs, kept with the settings; null when none runs. */
  pausedUntil: number | null;
  setPausedUntil: (until: number | null) => void;
  /** The back end hears of the state once this is true: after the kept settings are in. */
  isSettled: boolean;
}

export interface PauseControl {
  isPaused: boolean;
  /** Set while a timed pause runs; null for a pause until resumed, and while not paused. */
  pausedUntil: number | null;
  /** Pauses until resumed (not kept), or resumes whatever pause runs. */
  toggle: () => void;
  pauseFor: (pause: TimedPause) => void;
  resume: () => void;
  /** Acts on a message of the tray menu: one of the timed pauses, or "resume". */
  onTrayMenu: (payload: unknown) => void;
}

/**
 * The monitor's pause. A plain pause lasts until resumed and ends with the run; a timed pause is kept as its
 * end instant and ends by itself at that time, whether or not anyone sees the page. The back end is told
 * every change, for the tray menu.
 */
export function usePause({ pausedUntil, setPausedUntil, isSettled }: PauseOptions): PauseControl {
  const [isPausedUntilResumed, setIsPausedUntilResumed] = useState(false);
  const isPaused = isPausedUntilResumed || pausedUntil !== null;

  const resume = useCallback(() => {
    setIsPausedUntilResumed(false);
    setPausedUntil(null);
  }, [setPausedUntil]);

  const pauseFor = useCallback(
    (pause: TimedPause) => {
      setIsPausedUntilResumed(false);
      setPausedUntil(pauseEnd(pause, Date.now()));
    },
    [setPausedUntil],
  );

  const toggle = useCallback(() => {
    if (isPaused) resume();
    else setIsPausedUntilResumed(true);
  }, [isPaused, resume]);

  const onTrayMenu = useCallback(
    (payload: unknown) => {
      const id = typeof payload === 'object' && payload !== null ? (payload as { id?: unknown }).id : undefined;
      if (isTimedPause(id)) pauseFor(id);
      else if (id === 'resume') resume();
      else console.error('Unknown tray menu item:', id);
    },
    [pauseFor, resume],
  );

  useEffect(() => {
    if (pausedUntil === null) return;
    let timer: ReturnType<typeof setTimeout>;
    const check = () => {
      const left = pausedUntil - Date.now();
      if (left <= 0) setPausedUntil(null);
      else timer = setTimeout(check, Math.min(left, PAUSE_CHECK_MS));
    };
    check();
    return () => clearTimeout(timer);
  }, [pausedUntil, setPausedUntil]);

  useEffect(() => {
    if (!isSettled) return;
    invokeCommand('set_pause_state', { paused: isPaused, until: pausedUntil }).catch((error: unknown) => {
      console.error('Failed to tell the tray the pause state:', error);
    });
  }, [isSettled, isPaused, pausedUntil]);

  return { isPaused, pausedUntil, toggle, pauseFor, resume, onTrayMenu };
}
