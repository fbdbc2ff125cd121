import { type SetStateAction, useCallback, useEffect, useRef, useState } from 'react';

import { DEFAULT_SETTINGS, type Settings, loadLaunchState, saveSettings, toStored } from '../lib/settings';

export type SettingsStatus = 'loading' | 'saved' | 'defaults';

export interface SavedSettings {
  settings: Settings;
  /** Changes one setting, with a value or an updater as useState's setter takes them. */
  update: <K extends keyof Settings>(key: K, value: SetStateAction<Settings[K]>) => void;
  /** 'saved': loaded from the back end, and every change is saved at once. 'defaults': loading failed; the
   * page runs on the defaults and saves nothing, so a file it could not read is never overwritten. */
  status: SettingsStatus;
  startMinimized: boolean;
}

/** The settings of the page: loaded once at start, saved whenever one changes. */
export function useSavedSettings(): SavedSettings {
  const [settings, setSettings] = useState<Settings>(DEFAULT_SETTINGS);
  const [status, setStatus] = useState<SettingsStatus>('loading');
  const [startMinimized, setStartMinimized] = useState(false);
  // What the back end holds, as text, so that a change back and forth, or a render, saves nothing.
  const lastSaved = useRef<string | null>(null);

  useEffect(() => {
    let live = true;
    void loadLaunchState().then((launch) => {
      if (!live) return;
      if (launch) {
        lastSaved.current = JSON.stringify(toStored(launch.settings));
        setSettings(launch.settings);
        setStartMinimized(launch.startMinimized);
      }
      setStatus(launch ? 'saved' : 'defaults');
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (status !== 'saved') return;
    const stored = toStored(settings);
    const text = JSON.stringify(stored);
    if (text === lastSaved.current) return;
    lastSaved.current = text;
    // Calls reach the back end in order, and it writes one at a time: the last change is what stays.
    void saveSettings(stored);
  }, [status, settings]);

  const update = useCallback(<K extends keyof Settings>(key: K, value: SetStateAction<Settings[K]>) => {
    setSettings((current) => {
      const next = typeof value === 'function' ? (value as (previous: Settings[K]) => Settings[K])(current[key]) : value;
      return Object.is(next, current[key]) ? current : { ...current, [key]: next };
    });
  }, []);

  return { settings, update, status, startMinimized };
}
