import { useEffect, useSyncExternalStore } from 'react';

import type { IdleMonitorStore, MonitorReadings, MonitorSettings } from './idleMonitorStore';

/**
 * Runs the idle monitor with the page's settings and hands its readings to React. The loop itself lives in
 * `IdleMonitorStore`; a component using this renders once a second only while the page is visible. Until
 * `settings` is given (null while the saved settings load) the monitor reads nothing.
 */
export function useIdleMonitor(store: IdleMonitorStore, settings: MonitorSettings | null): MonitorReadings {
  // The settings object is new at every render; the monitor restarts only when one of its values changes.
  useEffect(() => {
    if (settings) store.configure(settings);
  }, [store, settings?.idleThreshold, settings?.isRepeatEnabled, settings?.activeSoundId, settings?.sounds, settings?.repeatLimit, settings?.workingHours]);

  useEffect(() => () => store.stop(), [store]);

  return useSyncExternalStore(store.subscribe, store.getShownSnapshot);
}
