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
  // 0.123456789 is "0.4fzzzxjylrx" in base 36, 0.987654321 is "0.zk00000ytu", 0.5 is "0.i".
  it('takes the base-36 digits after the first five of the fraction', () => {
    expect(newSoundId([], replay(0.123456789))).toBe('xjylrx');
  });

  it.each([
    ['an empty draw', [], [0, 0.5, 0.987654321], '00ytu'],
    ['a draw equal to an existing id', ['xjylrx'], [0.123456789, 0.987654321], '00ytu'],
    ['draws equal to several existing ids', ['xjylrx', '00ytu'], [0.123456789, 0.987654321, 0.123456789, 0.42], 'x4bipu'],
  ])('draws again after %s', (_name, taken, fractions, expected) => {
    expect(newSoundId(taken, replay(...fractions))).toBe(expected);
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
      id: 'x4bipu',
      name: 'ding.wav',
      file: '/Users/me/Music/ding.wav',
      isDefault: false,
      desc: 'Imported sound',
    });
  });

  it('gives two imports of the same file their own ids when the random source repeats a draw', () => {
    const random = replay(0.42, 0.42, 0.987654321);
    const first = createImportedSound('/a/ding.wav', ['default'], random);
    const second = createImportedSound('/a/ding.wav', ['default', first.id], random);
    expect([first.id, second.id]).toEqual(['x4bipu', '00ytu']);
  });
});
