import { useCallback, useEffect, useRef } from 'react';

import { invokeCommand, listenToBackend } from '../lib/invoke';
import { isTimedPause, pauseEnd, trayTooltip } from '../lib/pause';
import type { IdleMonitorStore } from './idleMonitorStore';

export interface PauseOptions {
  monitor: IdleMonitorStore;
  /** The end of a timed pause as the settings keep it: what a new run starts with, and where a change goes. */
  keptUntil: number | null;
  setKeptUntil: (until: number | null) => void;
  /** True once the kept settings are in: a kept pause is taken up then, and the back end first hears the state. */
  isSettled: boolean;
  isPaused: boolean;
  /** What keeps Hoonk quiet while it watches ("Quiet: in a call (Zoom)"): the tray's tooltip says it then. */
  trayNote?: string | null;
}

export interface PauseControl {
  /** The status panel's button: pauses until resumed (a pause that is not kept), or resumes whatever pause runs. */
  toggle: () => void;
}

function tellBackend(paused: boolean, until: number | null, note: string | null) {
  // Sent with each change of the pause or of what keeps Hoonk quiet, which is when its words change: never once
  // a second.
  const tooltip = !paused && note ? note : trayTooltip(paused, until, Date.now());
  invokeCommand('set_pause_state', { paused, until, tooltip }).catch((error: unknown) => {
    console.error('Failed to tell the tray the pause state:', error);
  });
}

/**
 * The pause, around the monitor that runs it. A timed pause is kept as its end instant; the monitor ends it at
 * that instant whether or not anyone sees the page, and this hook then clears what is kept. The back end hears
 * every change, for the tray menu, and the state once at start.
 */
export function usePause(options: PauseOptions): PauseControl {
  const { monitor, keptUntil, setKeptUntil, isSettled, isPaused, trayNote = null } = options;
  // Each new value must reach the listener below without subscribing it again.
  const setKept = useRef(setKeptUntil);
  setKept.current = setKeptUntil;
  const note = useRef(trayNote);
  note.current = trayNote;
  const sentNote = useRef<string | null>(null);
  const tell = useRef((paused: boolean, until: number | null) => {
    sentNote.current = note.current;
    tellBackend(paused, until, note.current);
  }).current;

  useEffect(
    () =>
      monitor.listen((event) => {
        if (event.type === 'paused') {
          setKept.current(event.until);
          tell(true, event.until);
        } else if (event.type === 'resumed') {
          setKept.current(null);
          tell(false, null);
        }
      }),
    [monitor],
  );

  // Once, when the kept settings are in: a timed pause that still runs goes on (its 'paused' event tells the back
  // end); otherwise the back end hears that this run starts unpaused. A pause already past was read as none.
  const keptAtStart = useRef(keptUntil);
  keptAtStart.current = keptUntil;
  useEffect(() => {
    if (!isSettled) return;
    const until = keptAtStart.current;
    if (until !== null) monitor.pause(until);
    const { isPaused: paused, pausedUntil } = monitor.getSnapshot();
    if (until !== null && !paused) setKept.current(null); // it ended while the settings loaded
    if (until === null || !paused) tell(paused, pausedUntil);
  }, [isSettled, monitor, tell]);

  // The tooltip follows what keeps Hoonk quiet once the back end has heard the state at start.
  useEffect(() => {
    if (!isSettled || sentNote.current === trayNote) return;
    const { isPaused: paused, pausedUntil } = monitor.getSnapshot();
    tell(paused, pausedUntil);
  }, [isSettled, trayNote, monitor, tell]);

  const toggle = useCallback(() => (isPaused ? monitor.resume() : monitor.pause()), [isPaused, monitor]);

  // A pause or resume asked for by another program of the session (the command line, a key binding): the back
  // end waits for the set_pause_state that follows to answer it.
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
