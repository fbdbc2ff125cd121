import { useEffect, useState } from 'react';

import { loadStreak } from '../lib/history';
import { localDate } from '../lib/localDay';

/**
 * The run of days with focus time, for the status panel: read each time the panel shows and each time the
 * window is shown again while it does, so a closed page asks nothing. Null while there is no history to tell.
 */
export function useStreak(isShown: boolean, visibility: VisibilitySource = document): number | null {
  const [streak, setStreak] = useState<number | null>(null);

  useEffect(() => {
    if (!isShown) return;
    let isLive = true;
    const read = () => {
      void loadStreak(localDate(Date.now())).then((value) => {
        if (isLive) setStreak(value);
      });
    };
    const onVisibilityChange = () => {
      if (visibility.visibilityState === 'visible') read();
    };
    read();
    visibility.addEventListener('visibilitychange', onVisibilityChange);
    return () => {
      isLive = false;
      visibility.removeEventListener('visibilitychange', onVisibilityChange);
    };
  }, [isShown, visibility]);

  return streak;
}

type VisibilitySource = Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
