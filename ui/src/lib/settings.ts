import { invokeCommand } from './invoke';
import { BUILT_IN_SOUND_IDS, DEFAULT_SOUNDS, type SoundEntry, newSoundId } from './sounds';

/** The choices that outlive a run. Counters and pause are per run and never kept. */
export interface Settings {
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  /** The whole gallery: the built-in sounds first, then the imported ones. */
  sounds: readonly SoundEntry[];
  /** A full-screen window or an idle inhibitor counts as the user being there. */
  quietWhileFullScreen: boolean;
  /** Focus time, nags and time away are kept day by day. Off keeps what exists and adds nothing. */
  keepHistory: boolean;
}

/** An imported sound as the back end keeps it; the built-in sounds are part of the page and never stored. */
export interface StoredSound {
  id: string;
  name: string;
  file: string;
}

/** The settings as `load_settings` gives and `save_settings` takes them. */
export interface StoredSettings extends Omit<Settings, 'sounds' | 'keepHistory'> {
  sounds: StoredSound[];
  keepHistory?: boolean;
}

export interface LaunchState {
  settings: Settings;
  /** Started with --minimized: the window stays in the tray after the splash. */
  startMinimized: boolean;
}

export const DEFAULT_SETTINGS: Settings = {
  idleThreshold: 180,
  isRepeatEnabled: true,
  activeSoundId: 'default',
  sounds: DEFAULT_SOUNDS,
  quietWhileFullScreen: true,
  keepHistory: true,
};

/** The gallery of stored settings: the built-in sounds, then the imported ones, none taking a built-in id. */
export function fromStored(stored: StoredSettings): Settings {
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
  // A file written before the history existed has no word on it: the default holds.
  return { ...stored, keepHistory: stored.keepHistory ?? DEFAULT_SETTINGS.keepHistory, sounds };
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
    keepHistory: settings.keepHistory,
  };
}

export type LoadOutcome = { ok: true; launch: LaunchState } | { ok: false; reason: string };

/** The saved settings and how this run started; a failure says why (the page then uses defaults). */
export async function loadLaunchState(): Promise<LoadOutcome> {
  try {
    const reply = await invokeCommand<{ settings: StoredSettings; startMinimized: boolean }>('load_settings');
    return { ok: true, launch: { settings: fromStored(reply.settings), startMinimized: reply.startMinimized === true } };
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

function refusalsIn(reply: unknown): Refusal[] {
  const list = (reply as { refused?: unknown } | null)?.refused;
  if (!Array.isArray(list)) return [];
  return list.flatMap((item: unknown) => {
    const { key, reason } = (item ?? {}) as Partial<Refusal>;
    return typeof key === 'string' ? [{ key, reason: typeof reason === 'string' ? reason : '' }] : [];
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
  | { kind: 'refused'; refused: Refusal[] };

/** How the panel names a setting when it says it was not kept. */
export const SETTING_NAMES: Readonly<Record<string, string>> = {
  idleThreshold: 'Threshold',
  isRepeatEnabled: 'Repeats',
  activeSoundId: 'Active sound',
  sounds: 'Imported sounds',
  quietWhileFullScreen: 'Quiet while full screen',
};

/** The keys whose values differ between two stored settings, in the order of `next`. */
export function changedKeys(before: StoredSettings, next: StoredSettings): string[] {
  const was = before as unknown as Record<string, unknown>;
  return Object.entries(next)
    .filter(([key, value]) => JSON.stringify(value) !== JSON.stringify(was[key]))
    .map(([key]) => key);
}
