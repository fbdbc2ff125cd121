import { describe, expect, it, vi } from 'vitest';

import { fakeBackend } from '../test/fakeBackend';
import { DEFAULT_SETTINGS, type StoredSettings, fromStored, loadLaunchState, toStored } from './settings';
import { BUILT_IN_SOUND_IDS, DEFAULT_SOUNDS } from './sounds';

vi.mock('./invoke');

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

describe('stored settings of this version', () => {
  const now = Date.parse('2026-05-12T12:00:00Z');
  const stored = (extra: Record<string, unknown>) => ({ ...toStored(DEFAULT_SETTINGS), ...extra }) as StoredSettings;

  it('come back as they were kept', () => {
    const kept = { quietWhileLocked: true, volume: 40, gentleStart: true, pausedUntil: now + 60_000 };
    expect(fromStored(stored(kept), now)).toMatchObject(kept);
    expect(toStored(fromStored(stored(kept), now))).toMatchObject(kept);
  });

  it.each([
    { what: 'a timed pause that ended while the app was closed', extra: { pausedUntil: now - 1 }, read: { pausedUntil: null } },
    { what: 'a timed pause that ends this instant', extra: { pausedUntil: now }, read: { pausedUntil: null } },
    { what: 'a pause end that is no instant', extra: { pausedUntil: 'soon' }, read: { pausedUntil: null } },
    // As the back end reads them (tests/contract/setting-rules.json): the default, never a guess at a value.
    { what: 'a volume above the top', extra: { volume: 140 }, read: { volume: 100 } },
    { what: 'a volume below zero', extra: { volume: -5 }, read: { volume: 100 } },
    { what: 'a volume with a fraction', extra: { volume: 42.6 }, read: { volume: 100 } },
    {
      what: 'the keys of an older back end',
      extra: { quietWhileLocked: undefined, volume: undefined, gentleStart: undefined, pausedUntil: undefined },
      read: { quietWhileLocked: false, volume: 100, gentleStart: false, pausedUntil: null },
    },
  ])('read $what as $read', ({ extra, read }) => {
    expect(fromStored(stored(extra), now)).toMatchObject(read);
  });
});

describe('loading the kept settings', () => {
  it.each([
    [0, 'idleThreshold'],
    [-5, 'idleThreshold'],
    [2.5, 'idleThreshold'],
    [86_401, 'idleThreshold'],
    ['60', 'idleThreshold'],
    [60, null],
  ])('runs a kept threshold of %j on the default, and names it: %s', async (idleThreshold, refusedKey) => {
    const backend = fakeBackend();
    backend.state.stored = { ...backend.state.stored, idleThreshold: idleThreshold as number };
    const loaded = await loadLaunchState();
    if (!loaded.ok) throw new Error('not loaded');
    expect(loaded.launch.settings.idleThreshold).toBe(refusedKey ? DEFAULT_SETTINGS.idleThreshold : idleThreshold);
    expect(loaded.launch.refused.map((refusal) => refusal.key)).toEqual(refusedKey ? [refusedKey] : []);
  });

  // What a first start's back end answers: working hours never set up are null, and nothing is wrong with that.
  it('takes a null for working hours as the default, with no problem named', async () => {
    const backend = fakeBackend();
    backend.state.stored = { ...backend.state.stored, workingHours: null } as unknown as StoredSettings;
    const loaded = await loadLaunchState();
    if (!loaded.ok) throw new Error('not loaded');
    expect(loaded.launch.settings.workingHours).toEqual(DEFAULT_SETTINGS.workingHours);
    expect(loaded.launch.refused).toEqual([]);
  });

  it('passes on every problem the back end found in the kept file, once each', async () => {
    const backend = fakeBackend();
    const problems = [
      { key: 'activeSoundId', reason: 'no sound has the id "gone"' },
      { key: 'idleThreshold', reason: 'below 1 second' },
      { key: null, reason: 'the file was damaged and set aside' },
    ];
    backend.handlers.load_settings = () => ({
      settings: { ...backend.state.stored, idleThreshold: 180 },
      startMinimized: false,
      problems,
    });
    const loaded = await loadLaunchState();
    expect(loaded.ok && loaded.launch.refused).toEqual([
      problems[0],
      problems[1],
      { key: '', reason: 'the file was damaged and set aside' },
    ]);
  });
});
