import { describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS, fromStored, toStored } from './settings';
import { BUILT_IN_SOUND_IDS, DEFAULT_SOUNDS } from './sounds';

describe('stored settings', () => {
  it('keep the imported sounds only, and come back as the whole gallery', () => {
    const imported = { id: 'k3x9', name: 'ding.wav', file: '/m/ding.wav', isDefault: false, desc: 'Imported sound' };
    const settings = { ...DEFAULT_SETTINGS, sounds: [...DEFAULT_SOUNDS, imported], activeSoundId: 'k3x9' };
    const stored = toStored(settings);
    expect(stored.sounds).toEqual([{ id: 'k3x9', name: 'ding.wav', file: '/m/ding.wav' }]);
    expect(fromStored(stored)).toEqual(settings);
  });

  it('give an imported sound that claims a built-in id an id of its own', () => {
    const settings = fromStored({
      ...toStored(DEFAULT_SETTINGS),
      sounds: [{ id: 'default', name: 'mine.mp3', file: '/m/mine.mp3' }],
    });
    const mine = settings.sounds.at(-1);
    expect(mine).toMatchObject({ name: 'mine.mp3', file: '/m/mine.mp3' });
    expect(BUILT_IN_SOUND_IDS).not.toContain(mine?.id);
    expect(new Set(settings.sounds.map((sound) => sound.id)).size).toBe(settings.sounds.length);
  });

  it.each([
    [undefined, true],
    [false, false],
    [true, true],
  ])('read keepHistory %s as %s', (keepHistory, expected) => {
    const { keepHistory: _, ...older } = toStored(DEFAULT_SETTINGS);
    const stored = keepHistory === undefined ? older : { ...older, keepHistory };
    expect(fromStored(stored).keepHistory).toBe(expected);
    expect(toStored(fromStored(stored)).keepHistory).toBe(expected);
  });
});
