import { type MessageDescriptor, i18n } from '@lingui/core';
import { msg, t } from '@lingui/core/macro';

import { invokeCommand } from './invoke';
import { MAX_VOLUME, MIN_VOLUME, REPEAT_LIMITS, type RuleContext, SETTING_RULES, soundIdsOf } from './settingRules';
import { DEFAULT_WORKING_HOURS, type WorkingHours } from './workingHours';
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
  /** With repeat on, the alarms of one stretch away after which Hoonk keeps quiet until the user is back; 0 never. */
  repeatLimit: RepeatLimit;
  /** Ranges per weekday outside which Hoonk keeps quiet and records no time away; off by default. */
  workingHours: WorkingHours;
}

export { REPEAT_LIMITS };
export type RepeatLimit = (typeof REPEAT_LIMITS)[number];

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
    | 'sounds'
    | 'keepHistory'
    | 'notifyWithAlarm'
    | 'quietDuringCalls'
    | 'quietWhileDoNotDisturb'
    | 'ignoredApps'
    | 'repeatLimit'
    | 'workingHours'
  > {
  sounds: StoredSound[];
  keepHistory?: boolean;
  notifyWithAlarm?: boolean;
  quietDuringCalls?: boolean;
  quietWhileDoNotDisturb?: boolean;
  ignoredApps?: IgnoredApp[];
  repeatLimit?: number;
  workingHours?: WorkingHours;
}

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
  repeatLimit: 0,
  workingHours: DEFAULT_WORKING_HOURS,
};

/** How long an alarm takes to fade in with gentle start on. */
export const GENTLE_START_FADE_IN_MS = 3000;

/** A volume as the back end takes it: a whole percentage from 0 to 100. */
export function clampVolume(volume: number): number {
  return Number.isFinite(volume) ? Math.min(MAX_VOLUME, Math.max(MIN_VOLUME, Math.round(volume))) : DEFAULT_SETTINGS.volume;
}

/**
 * What each kept value reads as by the rules of the settings (see settingRules.ts), and the keys whose value was
 * there but not usable: those hold their default. A key a back end of an older version does not know yet comes
 * with its default and is no problem.
 */
function readStored(stored: StoredSettings, now: number): { values: Required<StoredSettings>; unusable: string[] } {
  const given = stored as unknown as Record<string, unknown>;
  const defaults = toStored(DEFAULT_SETTINGS) as Required<StoredSettings>;
  const storedSounds = SETTING_RULES.sounds.read(given.sounds, { now, soundIds: [] }) ?? [];
  const context: RuleContext = { now, soundIds: soundIdsOf(storedSounds) };
  const values: Record<string, unknown> = {};
  const unusable: string[] = [];
  for (const key of Object.keys(SETTING_RULES) as (keyof StoredSettings)[]) {
    const value = given[key] === undefined ? undefined : SETTING_RULES[key].read(given[key], context);
    // A null is a setting the back end holds no value for yet (working hours never set up): its default, no fault.
    if (value === undefined && given[key] !== undefined && given[key] !== null) unusable.push(key);
    values[key] = value ?? defaults[key];
  }
  return { values: values as Required<StoredSettings>, unusable };
}

/**
 * The page's settings from stored ones: the gallery is the built-in sounds, then the imported ones, none taking
 * a built-in id. A timed pause that ended before `now` is over. Each value is read by its setting's rule.
 */
export function fromStored(stored: StoredSettings, now = Date.now()): Settings {
  const { values } = readStored(stored, now);
  const sounds: SoundEntry[] = [...DEFAULT_SOUNDS];
  for (const { id, name, file } of values.sounds) {
    const taken = sounds.map((sound) => sound.id);
    sounds.push({
      id: taken.includes(id) ? newSoundId(taken) : id,
      name,
      file,
      isDefault: false,
      desc: 'Imported sound',
    });
  }
  return { ...values, sounds, repeatLimit: values.repeatLimit as RepeatLimit };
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
    repeatLimit: settings.repeatLimit,
    workingHours: settings.workingHours,
  };
}

export type LoadOutcome = { ok: true; launch: LaunchState } | { ok: false; reason: string };

/**
 * The saved settings and how this run started; a failure says why (the page then uses defaults). A value the
 * back end could not use comes named in its reply; one the page's rules cannot use (a file of an older version,
 * edited by hand) is named here too and never run with: a threshold of 0 would silence the alarm for good.
 */
export async function loadLaunchState(): Promise<LoadOutcome> {
  try {
    const reply = await invokeCommand<{ settings: StoredSettings; startMinimized: boolean; problems?: unknown }>(
      'load_settings',
    );
    // What a hand-edited file held that was not taken; a null key is the file as a whole (damaged, unreadable).
    const refused = refusalsIn(reply, 'problems');
    const now = Date.now();
    for (const key of readStored(reply.settings, now).unusable) {
      if (!refused.some((refusal) => refusal.key === key)) refused.push({ key, reason: '' });
    }
    return {
      ok: true,
      launch: { settings: fromStored(reply.settings, now), startMinimized: reply.startMinimized === true, refused },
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
