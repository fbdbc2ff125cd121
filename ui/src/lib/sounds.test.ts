import { describe, expect, it } from 'vitest';

import { DEFAULT_SOUNDS, type SoundEntry, createImportedSound, findActiveSound, newSoundId, soundNameFromPath } from './sounds';

const imported: SoundEntry = { id: 'x1', name: 'ding.wav', file: '/m/ding.wav', isDefault: false, desc: 'Imported sound' };

/** A random source that replays the given fractions, then repeats the last one. */
function replay(...fractions: number[]): () => number {
  let next = 0;
  return () => fractions[Math.min(next++, fractions.length - 1)] ?? 0;
}

describe('findActiveSound', () => {
  it.each([
    ['the active entry', DEFAULT_SOUNDS, 'uoooo', 'uoooo.mp3'],
    ['"weird" plays the default file', DEFAULT_SOUNDS, 'weird', 'hoooonk.mp3'],
    ['an imported entry', [...DEFAULT_SOUNDS, imported], 'x1', '/m/ding.wav'],
    ['an unknown id falls back to the first entry', DEFAULT_SOUNDS, 'gone', 'hoooonk.mp3'],
    ['the first entry of a reordered list', [imported, ...DEFAULT_SOUNDS], 'gone', '/m/ding.wav'],
    ['an empty list falls back to the factory default', [], 'default', 'hoooonk.mp3'],
  ])('%s', (_name, sounds, activeId, file) => {
    expect(findActiveSound(sounds, activeId).file).toBe(file);
  });
});

describe('soundNameFromPath', () => {
  it.each([
    ['/Users/me/Music/ding.wav', 'ding.wav'],
    ['C:\\Users\\me\\Music\\ding.wav', 'ding.wav'],
    ['/home/me/mixed\\path/alarm.mp3', 'alarm.mp3'],
    ['alarm.m4a', 'alarm.m4a'],
    ['/home/me/Music/', 'Custom Sound'],
    ['C:\\Music\\', 'Custom Sound'],
    ['', 'Custom Sound'],
  ])('%s gives %s', (path, name) => {
    expect(soundNameFromPath(path)).toBe(name);
  });
});

describe('newSoundId', () => {
  it('takes the base-36 digits after the first five of the fraction', () => {
    expect(newSoundId([], replay(0.123456789))).toBe((0.123456789).toString(36).substring(7));
  });

  it.each([
    ['an empty draw', [], [0, 0.5, 0.987654321]],
    ['a draw equal to an existing id', [(0.123456789).toString(36).substring(7)], [0.123456789, 0.987654321]],
  ])('draws again after %s', (_name, taken, fractions) => {
    expect(newSoundId(taken, replay(...fractions))).toBe((0.987654321).toString(36).substring(7));
  });

  it('still finds a free id when the random source repeats itself', () => {
    const id = newSoundId(['sound-1'], replay(0));
    expect(id).not.toBe('');
    expect(id).not.toBe('sound-1');
  });
});

describe('createImportedSound', () => {
  it('builds an inactive entry named after the file that plays the full path', () => {
    const entry = createImportedSound('/Users/me/Music/ding.wav', ['default'], replay(0.42));
    expect(entry).toEqual({
      id: (0.42).toString(36).substring(7),
      name: 'ding.wav',
      file: '/Users/me/Music/ding.wav',
      isDefault: false,
      desc: 'Imported sound',
    });
  });

  it('gives two imports of the same file their own ids', () => {
    const first = createImportedSound('/a/ding.wav', ['default']);
    const second = createImportedSound('/a/ding.wav', ['default', first.id]);
    expect(second.id).not.toBe(first.id);
  });
});
