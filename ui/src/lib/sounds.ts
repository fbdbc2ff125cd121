import { i18n, type MessageDescriptor } from '@lingui/core';
import { msg } from '@lingui/core/macro';

/** One selectable sound of the gallery. */
export interface SoundEntry {
  id: string;
  name: string;
  /** What `play_sound` receives: a built-in file name or the absolute path of an imported file. */
  file: string;
  isDefault: boolean;
  desc: string;
}

const FACTORY_DEFAULT: SoundEntry = {
  id: 'default',
  name: 'Hoonk (Default)',
  file: 'hoooonk.mp3',
  isDefault: true,
  desc: 'The classic focus alarm',
};

export const DEFAULT_SOUNDS: readonly SoundEntry[] = [
  FACTORY_DEFAULT,
  { id: 'uoooo', name: 'Uoooo Motivation', file: 'uoooo.mp3', isDefault: false, desc: 'Extreme hype for work' },
  { id: 'weird', name: '👽 Alien Abduction', file: 'hoooonk.mp3', isDefault: false, desc: 'A bit out of this world' },
];

// The settings file keeps the built-in entries' English; the page shows them in the user's language.
const BUILT_IN_TEXTS: Readonly<Record<string, { name: MessageDescriptor; desc: MessageDescriptor }>> = {
  default: { name: msg`Hoonk (Default)`, desc: msg`The classic focus alarm` },
  uoooo: { name: msg`Uoooo Motivation`, desc: msg`Extreme hype for work` },
  weird: { name: msg`👽 Alien Abduction`, desc: msg`A bit out of this world` },
};
const IMPORTED_DESC = 'Imported sound';
const importedDesc = msg`Imported sound`;

/** An entry's name and description as the page shows them: the built-in ones and the imported mark translated,
 * the name of an imported file as it is. */
export function soundTexts(sound: SoundEntry): { name: string; desc: string } {
  const builtIn = BUILT_IN_TEXTS[sound.id];
  if (builtIn) {
    return { name: i18n._(builtIn.name), desc: i18n._(builtIn.desc) };
  }
  return { name: sound.name, desc: sound.desc === IMPORTED_DESC ? i18n._(importedDesc) : sound.desc };
}

/** Entries that ship with the application and cannot be deleted. */
export const BUILT_IN_SOUND_IDS: readonly string[] = ['default', 'uoooo', 'weird'];

/**
 * The entry the alarm plays: the one with the active id, else the first of the list. The built-in entries
 * cannot be deleted, so the list is never empty; the factory default stands in if it ever were.
 */
export function findActiveSound(sounds: readonly SoundEntry[], activeSoundId: string): SoundEntry {
  return sounds.find((sound) => sound.id === activeSoundId) ?? sounds[0] ?? FACTORY_DEFAULT;
}

/** The file name of a path, split at both "/" and "\"; a path that ends in a separator gives "Custom Sound". */
export function soundNameFromPath(path: string): string {
  return path.split(/[/\\]/).pop() || 'Custom Sound';
}

/** A short random id in base 36, as `Math.random` gives it; it may come out empty. */
export function drawSoundId(random: () => number = Math.random): string {
  return random().toString(36).substring(7);
}

const MAX_ID_DRAWS = 32;

/** An id that is neither empty nor taken, so that deleting one entry never deletes another. */
export function newSoundId(takenIds: Iterable<string>, random: () => number = Math.random): string {
  const taken = new Set(takenIds);
  for (let draw = 0; draw < MAX_ID_DRAWS; draw += 1) {
    const id = drawSoundId(random);
    if (id !== '' && !taken.has(id)) return id;
  }
  // Only a broken random source gets here; a counter still gives a free id.
  let suffix = taken.size;
  while (taken.has(`sound-${suffix}`)) suffix += 1;
  return `sound-${suffix}`;
}

export function createImportedSound(
  path: string,
  takenIds: Iterable<string>,
  random: () => number = Math.random,
): SoundEntry {
  return {
    id: newSoundId(takenIds, random),
    name: soundNameFromPath(path),
    file: path,
    isDefault: false,
    desc: IMPORTED_DESC,
  };
}
