import { type SetStateAction, useCallback, useEffect, useRef, useState } from 'react';

import {
  DEFAULT_SETTINGS,
  type Settings,
  type SettingsProblem,
  type StoredSettings,
  changedKeys,
  loadLaunchState,
  saveSettings,
  toStored,
} from '../lib/settings';
import { SETTING_RULES, soundIdsOf } from '../lib/settingRules';

export type SettingsStatus = 'loading' | 'saved' | 'defaults';

export interface SavedSettings {
  settings: Settings;
  /** Changes one setting, with a value or an updater as useState's setter takes them. */
  update: <K extends keyof Settings>(key: K, value: SetStateAction<Settings[K]>) => void;
  /** 'saved': loaded from the back end, and every change is saved at once. 'defaults': loading failed; the
   * page runs on the defaults and saves nothing, so a file it could not read is never overwritten. */
  status: SettingsStatus;
  startMinimized: boolean;
  problem: SettingsProblem | null;
}

/** The settings of the page: loaded once at start, saved whenever one changes. */
export function useSavedSettings(): SavedSettings {
  const [settings, setSettings] = useState<Settings>(DEFAULT_SETTINGS);
  const [status, setStatus] = useState<SettingsStatus>('loading');
  const [startMinimized, setStartMinimized] = useState(false);
  const [problem, setProblem] = useState<SettingsProblem | null>(null);
  // What was last sent, as text, so that a change back and forth, or a render, saves nothing.
  const lastSent = useRef<string | null>(null);
  // What the back end last said it keeps, to name what a failed save did not keep.
  const kept = useRef<StoredSettings | null>(null);
  // Only the reply of the latest save speaks: it covers every save before it.
  const latestSave = useRef(0);

  useEffect(() => {
    let live = true;
    void loadLaunchState().then((loaded) => {
      if (!live) return;
      if (loaded.ok) {
        kept.current = toStored(loaded.launch.settings);
        lastSent.current = JSON.stringify(kept.current);
        setSettings(loaded.launch.settings);
        setStartMinimized(loaded.launch.startMinimized);
        if (loaded.launch.refused.length > 0) setProblem({ kind: 'load-refused', refused: loaded.launch.refused });
        setStatus('saved');
      } else {
        setProblem({ kind: 'not-loaded', reason: loaded.reason });
        setStatus('defaults');
      }
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (status !== 'saved') return;
    const stored = toStored(settings);
    const text = JSON.stringify(stored);
    if (text === lastSent.current) return;
    lastSent.current = text;
    const save = ++latestSave.current;
    // A value outside its setting's rule is not sent: the back end keeps what it holds, and the panel says why,
    // as for a value the back end refuses.
    const context = { now: Date.now(), soundIds: soundIdsOf(stored.sounds) };
    const outside = (Object.keys(stored) as (keyof StoredSettings)[]).filter(
      (key) => !SETTING_RULES[key].allows(stored[key], context),
    );
    const sent = Object.fromEntries(Object.entries(stored).filter(([key]) => !outside.includes(key as keyof StoredSettings)));
    void saveSettings(sent as unknown as StoredSettings).then((reply) => {
      const outcome = reply.ok ? { ...reply, refused: [...outside.map((key) => ({ key, reason: '' })), ...reply.refused] } : reply;
      if (save !== latestSave.current) return;
      if (!outcome.ok) {
        const keys = kept.current ? changedKeys(kept.current, stored) : Object.keys(stored);
        setProblem({ kind: 'not-saved', reason: outcome.reason, keys });
        return;
      }
      const refusedKeys = new Set(outcome.refused.map((refusal) => refusal.key));
      const before = kept.current as Record<string, unknown> | null;
      // A refused value stays what the back end held before.
      kept.current = Object.fromEntries(
        Object.entries(stored).map(([key, value]) => [key, refusedKeys.has(key) && before ? before[key] : value]),
      ) as unknown as StoredSettings;
      setProblem(outcome.refused.length > 0 ? { kind: 'refused', refused: outcome.refused } : null);
    });
  }, [status, settings]);

  const update = useCallback(<K extends keyof Settings>(key: K, value: SetStateAction<Settings[K]>) => {
    setSettings((current) => {
      const next = typeof value === 'function' ? (value as (previous: Settings[K]) => Settings[K])(current[key]) : value;
      return Object.is(next, current[key]) ? current : { ...current, [key]: next };
    });
  }, []);

  return { settings, update, status, startMinimized, problem };
}
