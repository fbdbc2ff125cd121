import { useEffect, useState } from 'react';

import type { HistoryEntry } from '../lib/history';
import { loadStreak } from '../lib/history';
import { localDate } from '../lib/localDay';

type VisibilitySource = Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;

/** Where word comes that focus time was recorded. */
interface SentSource {
  onSent: (listener: (entries: readonly HistoryEntry[]) => void) => () => void;
}

/**
 * The run of days with focus time, for the status panel. Read each time the panel shows and each time the
 * window is shown again while it does; and, while today has no focus time yet (so the run may grow), once more
 * after focus time is recorded. A closed page asks nothing. Null while there is no history to tell.
 */
export function useStreak(
  isShown: boolean,
  recorded?: SentSource,
  visibility: VisibilitySource = document,
): number | null {
  const [streak, setStreak] = useState<number | null>(null);

  useEffect(() => {
    if (!isShown) return;
    let isLive = true;
    // The day and whether it had focus time at the last read; null before the first answer.
    let known: { date: string; hasFocusToday: boolean } | null = null;
    const read = () => {
      const today = localDate(Date.now());
      void loadStreak(today).then((reading) => {
        if (!isLive) return;
        known = { date: today, hasFocusToday: reading.hasFocusToday };
        setStreak(reading.streak);
      });
    };
    const onVisibilityChange = () => {
      if (visibility.visibilityState === 'visible') read();
    };
    const onSent = (entries: readonly HistoryEntry[]) => {
      if (visibility.visibilityState !== 'visible' || !entries.some((entry) => entry.type === 'focus')) return;
      if (known && known.hasFocusToday && known.date === localDate(Date.now())) return;
      read();
    };
    read();
    visibility.addEventListener('visibilitychange', onVisibilityChange);
    const stopHearing = recorded?.onSent(onSent);
    return () => {
      isLive = false;
      visibility.removeEventListener('visibilitychange', onVisibilityChange);
      stopHearing?.();
    };
  }, [isShown, recorded, visibility]);

  return streak;
}
