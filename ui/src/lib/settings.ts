import { type MessageDescriptor, i18n } from '@lingui/core';
import { msg, t } from '@lingui/core/macro';

import { invokeCommand } from './invoke';
import { pendingPauseEnd } from './pause';
import { MAX_THRESHOLD_SECONDS, MIN_THRESHOLD_SECONDS, isValidThreshold } from './threshold';
import { BUILT_IN_SOUND_IDS, DEFAULT_SOUNDS, type SoundEntry, newSoundId } from './sounds';

/** The choices that outlive a run. Counters and a plain pause are per run and never kept; a timed pause is. */
export interface Settings {
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  /** The whole gallery: the built-in sounds first, then the imported ones. */
  sounds: readonly SoundEntry[];
  /** A full-screen window or an idle inhibitor counts as the user being there. */
  quietWhileFullScreen: boolean;
  /** A locked session counts as the user being there. */
  quietWhileLocked: boolean;
  /** How loud every sound plays, 0–100 %. */
  volume: number;
  /** The alarm fades in instead of starting at full volume; previews never do. */
  gentleStart: boolean;
  /** The end of a timed pause as a Unix instant in ms, or null when none runs. */
  pausedUntil: number | null;
  /** Focus time, nags and time away are kept day by day. Off keeps what exists and adds nothing. */
  keepHistory: boolean;
  /** Every alarm also shows a desktop notification; one that cannot be heard always does. */
  notifyWithAlarm: boolean;
  /** An application recording from a microphone (a call) counts as the user being there. */
  quietDuringCalls: boolean;
  /** The desktop's Do Not Disturb counts as the user being there. */
  quietWhileDoNotDisturb: boolean;
  /** Applications whose idle inhibitor or recording never keeps Hoonk quiet. */
  ignoredApps: readonly IgnoredApp[];
}

/** An application chosen never to keep Hoonk quiet: its id as the desktop names it, and its name as shown. */
export interface IgnoredApp {
  id: string;
  name: string;
}

/** An imported sound as the back end keeps it; the built-in sounds are part of the page and never stored. */
export interface StoredSound {
  id: string;
  name: string;
  file: string;
}

/** The settings as `load_settings` gives and `save_settings` takes them. */
export interface StoredSettings
  extends Omit<
    Settings,
    'sounds' | 'keepHistory' | 'notifyWithAlarm' | 'quietDuringCalls' | 'quietWhileDoNotDisturb' | 'ignoredApps'
  > {
  sounds: StoredSound[];
  keepHistory?: boolean;
  notifyWithAlarm?: boolean;
  quietDuringCalls?: boolean;
  quietWhileDoNotDisturb?: boolean;
  ignoredApps?: IgnoredApp[];
}

const isIgnoredApp = (value: unknown): value is IgnoredApp =>
  typeof (value as IgnoredApp | null)?.id === 'string' && typeof (value as IgnoredApp).name === 'string';

export interface LaunchState {
  settings: Settings;
  /** Started with --minimized: the window stays in the tray after the splash. */
  startMinimized: boolean;
  /** Values of the kept file that could not be used: each setting runs on its default instead. */
  refused: Refusal[];
}

export const DEFAULT_SETTINGS: Settings = {
  idleThreshold: 180,
  isRepeatEnabled: true,
  activeSoundId: 'default',
  sounds: DEFAULT_SOUNDS,
  quietWhileFullScreen: true,
  quietWhileLocked: false,
  volume: 100,
  gentleStart: false,
  pausedUntil: null,
  keepHistory: true,
  notifyWithAlarm: false,
  quietDuringCalls: true,
  quietWhileDoNotDisturb: false,
  ignoredApps: [],
};

/** How long an alarm takes to fade in with gentle start on. */
export const GENTLE_START_FADE_IN_MS = 3000;

/** A volume as the back end takes it: a whole percentage from 0 to 100. */
export function clampVolume(volume: number): number {
  return Number.isFinite(volume) ? Math.min(100, Math.max(0, Math.round(volume))) : DEFAULT_SETTINGS.volume;
}

const isBoolean = (value: unknown): value is boolean => typeof value === 'boolean';

/**
 * The page's settings from stored ones: the gallery is the built-in sounds, then the imported ones, none taking
 * a built-in id. A timed pause that ended before `now` is over. A key a back end of an older version does not
 * know yet comes with its default.
 */
export function fromStored(stored: StoredSettings, now = Date.now()): Settings {
  const sounds: SoundEntry[] = [...DEFAULT_SOUNDS];
  for (const { id, name, file } of stored.sounds) {
    const taken = sounds.map((sound) => sound.id);
    sounds.push({
      id: taken.includes(id) ? newSoundId(taken) : id,
      name,
      file,
      isDefault: false,
      desc: 'Imported sound',
    });
  }
  const given: Partial<StoredSettings> = stored;
  return {
    ...stored,
    sounds,
    // A file written before the history existed has no word on it: the default holds.
    keepHistory: stored.keepHistory ?? DEFAULT_SETTINGS.keepHistory,
    quietWhileLocked: isBoolean(given.quietWhileLocked) ? given.quietWhileLocked : DEFAULT_SETTINGS.quietWhileLocked,
    volume: typeof given.volume === 'number' ? clampVolume(given.volume) : DEFAULT_SETTINGS.volume,
    gentleStart: isBoolean(given.gentleStart) ? given.gentleStart : DEFAULT_SETTINGS.gentleStart,
    pausedUntil: pendingPauseEnd(given.pausedUntil, now),
    notifyWithAlarm: isBoolean(given.notifyWithAlarm) ? given.notifyWithAlarm : DEFAULT_SETTINGS.notifyWithAlarm,
    quietDuringCalls: isBoolean(given.quietDuringCalls) ? given.quietDuringCalls : DEFAULT_SETTINGS.quietDuringCalls,
    quietWhileDoNotDisturb: isBoolean(given.quietWhileDoNotDisturb)
      ? given.quietWhileDoNotDisturb
      : DEFAULT_SETTINGS.quietWhileDoNotDisturb,
    ignoredApps: Array.isArray(given.ignoredApps) ? given.ignoredApps.filter(isIgnoredApp) : DEFAULT_SETTINGS.ignoredApps,
  };
}

export function toStored(settings: Settings): StoredSettings {
  return {
    idleThreshold: settings.idleThreshold,
    isRepeatEnabled: settings.isRepeatEnabled,
    activeSoundId: settings.activeSoundId,
    sounds: settings.sounds
      .filter((sound) => !BUILT_IN_SOUND_IDS.includes(sound.id))
      .map(({ id, name, file }) => ({ id, name, file })),
    quietWhileFullScreen: settings.quietWhileFullScreen,
    quietWhileLocked: settings.quietWhileLocked,
    volume: settings.volume,
    gentleStart: settings.gentleStart,
    pausedUntil: settings.pausedUntil,
    keepHistory: settings.keepHistory,
    notifyWithAlarm: settings.notifyWithAlarm,
    quietDuringCalls: settings.quietDuringCalls,
    quietWhileDoNotDisturb: settings.quietWhileDoNotDisturb,
    ignoredApps: settings.ignoredApps.map(({ id, name }) => ({ id, name })),
  };
}

export type LoadOutcome = { ok: true; launch: LaunchState } | { ok: false; reason: string };

const THRESHOLD_RANGE = `not a whole number of seconds from ${MIN_THRESHOLD_SECONDS} to ${MAX_THRESHOLD_SECONDS}`;

/**
 * The saved settings and how this run started; a failure says why (the page then uses defaults). A value the
 * back end could not use comes named in its reply; a threshold the alarm cannot work with (a file of an older
 * version, edited by hand) is refused here too, never run with: 0 or less would silence the alarm for good.
 */
export async function loadLaunchState(): Promise<LoadOutcome> {
  try {
    const reply = await invokeCommand<{ settings: StoredSettings; startMinimized: boolean; problems?: unknown }>(
      'load_settings',
    );
    // What a hand-edited file held that was not taken; a null key is the file as a whole (damaged, unreadable).
    const refused = refusalsIn(reply, 'problems');
    let stored = reply.settings;
    if (!isValidThreshold(stored.idleThreshold)) {
      stored = { ...stored, idleThreshold: DEFAULT_SETTINGS.idleThreshold };
      if (!refused.some((refusal) => refusal.key === 'idleThreshold')) {
        refused.push({ key: 'idleThreshold', reason: THRESHOLD_RANGE });
      }
    }
    return {
      ok: true,
      launch: { settings: fromStored(stored), startMinimized: reply.startMinimized === true, refused },
    };
  } catch (error) {
    console.error('Failed to load settings:', error);
    return { ok: false, reason: String(error) };
  }
}

/** A value the back end did not keep, and why; it keeps what it held before. */
export interface Refusal {
  key: string;
  reason: string;
}

export type SaveOutcome = { ok: true; refused: Refusal[] } | { ok: false; reason: string };

function refusalsIn(reply: unknown, field: 'refused' | 'problems' = 'refused'): Refusal[] {
  const list = (reply as Record<string, unknown> | null)?.[field];
  if (!Array.isArray(list)) return [];
  return list.flatMap((item: unknown) => {
    const { key, reason } = (item ?? {}) as { key?: unknown; reason?: unknown };
    const text = typeof reason === 'string' ? reason : '';
    if (typeof key === 'string') return [{ key, reason: text }];
    return key === null ? [{ key: '', reason: text }] : [];
  });
}

/** Saves the settings; the outcome names the values the back end refused, or why nothing was saved. */
export async function saveSettings(settings: StoredSettings): Promise<SaveOutcome> {
  try {
    const reply = await invokeCommand<unknown>('save_settings', { settings });
    return { ok: true, refused: refusalsIn(reply) };
  } catch (error) {
    console.error('Failed to save settings:', error);
    return { ok: false, reason: String(error) };
  }
}

/** Why what the panel shows is not what is kept; it lasts until a later save succeeds. */
export type SettingsProblem =
  /** Loading failed: the page runs on the defaults and saves nothing this run. */
  | { kind: 'not-loaded'; reason: string }
  /** The last save failed as a whole; `keys` are the settings it changed. */
  | { kind: 'not-saved'; reason: string; keys: string[] }
  /** The last save was kept except these values. */
  | { kind: 'refused'; refused: Refusal[] }
  /** The kept file had values that could not be used: these settings run on their defaults. */
  | { kind: 'load-refused'; refused: Refusal[] };

/** How the panel names a setting when it says it was not kept. */
export const SETTING_NAMES: Readonly<Record<string, MessageDescriptor>> = {
  idleThreshold: msg`Threshold`,
  isRepeatEnabled: msg`Repeats`,
  activeSoundId: msg`Active sound`,
  sounds: msg`Imported sounds`,
  quietWhileFullScreen: msg`Quiet while full screen`,
  quietWhileLocked: msg`Quiet while the screen is locked`,
  volume: msg`Volume`,
  gentleStart: msg`Gentle start`,
  pausedUntil: msg`Timed pause`,
  keepHistory: msg`Keep a history`,
  quietDuringCalls: msg`Quiet during calls`,
  quietWhileDoNotDisturb: msg`Quiet while Do Not Disturb`,
  ignoredApps: msg`Ignored apps`,
  workingHours: msg`Working hours`,
  repeatLimit: msg`Repeat limit`,
  notifyWithAlarm: msg`Notify with the alarm`,
  version: msg`File version`,
};

/** A setting in words, never its key: one the page does not know reads as "another setting". */
export function settingName(key: string): string {
  const name = SETTING_NAMES[key];
  return name ? i18n._(name) : t`Another setting`;
}

/** The keys whose values differ between two stored settings, in the order of `next`. */
export function changedKeys(before: StoredSettings, next: StoredSettings): string[] {
  const was = before as unknown as Record<string, unknown>;
  return Object.entries(next)
    .filter(([key, value]) => JSON.stringify(value) !== JSON.stringify(was[key]))
    .map(([key]) => key);
}
