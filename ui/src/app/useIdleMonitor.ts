import { useEffect, useRef, useState } from 'react';

import { invokeCommand } from '../lib/invoke';
import { decideTick } from '../lib/monitor';
import { type SoundEntry, findActiveSound } from '../lib/sounds';

export const MONITOR_INTERVAL_MS = 1000;

export interface MonitorSettings {
  isPaused: boolean;
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  sounds: readonly SoundEntry[];
}

export interface MonitorReadings {
  idleSeconds: number;
  nags: number;
  focusTime: number;
}

/**
 * Reads the system idle time once a second, sounds the alarm when it is due and stops it when the user is
 * back. `isPlaying` is the alarm latch: set when the monitor starts the alarm, released only by the monitor.
 *
 * The timer restarts whenever a setting or the latch changes, so the next tick comes a full interval after
 * the change and works with the new values. Ticks do not wait for each other; one still waiting for a reply
 * when the timer restarts finishes with the values it started with.
 */
export function useIdleMonitor(settings: MonitorSettings): MonitorReadings {
  const { isPaused, idleThreshold, isRepeatEnabled, activeSoundId, sounds } = settings;
  const [idleSeconds, setIdleSeconds] = useState(0);
  const [nags, setNags] = useState(0);
  const [focusTime, setFocusTime] = useState(0);
  const [isPlaying, setIsPlaying] = useState(false);
  // The last idle time read while monitoring, so that a late tick can see a due value it jumped over.
  // A pause forgets it: what passed while paused must not sound on resume.
  const lastIdle = useRef<number | null>(null);

  useEffect(() => {
    if (isPaused) lastIdle.current = null;
    const rule = { threshold: idleThreshold, isRepeatEnabled };

    async function monitorTick() {
      if (isPaused) {
        lastIdle.current = null;
        setIdleSeconds(0);
        return;
      }
      try {
        const idle = await invokeCommand<number>('get_idle_time');
        setIdleSeconds(idle);
        const previousIdle = lastIdle.current;
        lastIdle.current = idle;
        switch (decideTick({ idle, previousIdle, rule, isPlaying })) {
          case 'play':
            await invokeCommand('play_sound', { name: findActiveSound(sounds, activeSoundId).file });
            setIsPlaying(true);
            setNags((count) => count + 1);
            break;
          case 'stop':
            await invokeCommand('stop_sound');
            setIsPlaying(false);
            setFocusTime((count) => count + 1);
            break;
          case 'focus':
            setFocusTime((count) => count + 1);
            break;
          case 'release':
            setIsPlaying(false);
            break;
          case 'none':
            break;
        }
      } catch (error) {
        console.error('Failed to fetch idle time:', error);
      }
    }

    const timer = setInterval(() => void monitorTick(), MONITOR_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [isPaused, idleThreshold, isRepeatEnabled, isPlaying, activeSoundId, sounds]);

  return { idleSeconds, nags, focusTime };
}
