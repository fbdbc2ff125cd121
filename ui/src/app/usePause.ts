import { useCallback, useEffect, useRef } from 'react';

import { listenToBackend } from '../lib/invoke';
import { isTimedPause, pauseEnd } from '../lib/pause';
import type { IdleMonitorStore } from './idleMonitorStore';

export interface PauseOptions {
  monitor: IdleMonitorStore;
  /** The end of a timed pause as the settings keep it: what a new run starts with, and where a change goes. */
  keptUntil: number | null;
  setKeptUntil: (until: number | null) => void;
  /** True once the kept settings are in: a kept pause is taken up then. */
  isSettled: boolean;
  isPaused: boolean;
}

export interface PauseControl {
  /** The status panel's button: pauses until resumed (a pause that is not kept), or resumes whatever pause runs. */
  toggle: () => void;
}

/**
 * The pause, around the monitor that runs it. A timed pause is kept as its end instant; the monitor ends it at
 * that instant whether or not anyone sees the page, and this hook then clears what is kept. The back end hears of
 * the pause with the rest of the state (StatePublisher).
 */
export function usePause(options: PauseOptions): PauseControl {
  const { monitor, keptUntil, setKeptUntil, isSettled, isPaused } = options;
  // Each new value must reach the listener below without subscribing it again.
  const setKept = useRef(setKeptUntil);
  setKept.current = setKeptUntil;

  useEffect(
    () =>
      monitor.listen((event) => {
        if (event.type === 'paused') setKept.current(event.until);
        else if (event.type === 'resumed') setKept.current(null);
      }),
    [monitor],
  );

  // Once, when the kept settings are in: a timed pause that still runs goes on. A pause already past was read as
  // none.
  const keptAtStart = useRef(keptUntil);
  keptAtStart.current = keptUntil;
  useEffect(() => {
    if (!isSettled) return;
    const until = keptAtStart.current;
    if (until === null) return;
    monitor.pause(until);
    if (!monitor.getSnapshot().isPaused) setKept.current(null); // it ended while the settings loaded
  }, [isSettled, monitor]);

  const toggle = useCallback(() => (isPaused ? monitor.resume() : monitor.pause()), [isPaused, monitor]);

  // A pause or resume asked for by another program of the session (the command line, a key binding): the back
  // end waits for the set_state that follows to answer it.
  useEffect(() => {
    const stopPause = listenToBackend('pause', (payload) => {
      const until = typeof payload === 'object' && payload !== null ? (payload as { until?: unknown }).until : undefined;
      if (typeof until === 'number' && Number.isFinite(until)) monitor.pause(until);
      else console.error('Unknown pause request:', payload);
    });
    const stopResume = listenToBackend('resume', () => monitor.resume());
    return () => {
      stopPause();
      stopResume();
    };
  }, [monitor]);

  useEffect(
    () =>
      listenToBackend('tray-menu', (payload) => {
        const id = typeof payload === 'object' && payload !== null ? (payload as { id?: unknown }).id : undefined;
        if (isTimedPause(id)) monitor.pause(pauseEnd(id, Date.now()));
        else if (id === 'resume') monitor.resume();
        else console.error('Unknown tray menu item:', id);
      }),
    [monitor],
  );

  return { toggle };
}
