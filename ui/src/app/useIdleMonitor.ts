import { useEffect, useState, useSyncExternalStore } from 'react';

import { IdleMonitorStore, type MonitorReadings, type MonitorSettings } from './idleMonitorStore';

/**
 * Runs the idle monitor with the page's settings and hands its readings to React. The loop itself lives in
 * `IdleMonitorStore`; a component using this renders once a second only while the page is visible.
 */
export function useIdleMonitor(settings: MonitorSettings): MonitorReadings {
  const { isPaused, idleThreshold, isRepeatEnabled, activeSoundId, sounds } = settings;
  const [store] = useState(() => new IdleMonitorStore());

  useEffect(() => {
    store.configure({ isPaused, idleThreshold, isRepeatEnabled, activeSoundId, sounds });
  }, [store, isPaused, idleThreshold, isRepeatEnabled, activeSoundId, sounds]);

  useEffect(() => () => store.stop(), [store]);

  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}
