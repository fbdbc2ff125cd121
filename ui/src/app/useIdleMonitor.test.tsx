import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { idleSecondsInPage } from '../lib/invoke';
import { DEFAULT_SOUNDS } from '../lib/sounds';
import { fails, fakeBackend } from '../test/fakeBackend';
import { IdleMonitorStore, type MonitorSettings } from './idleMonitorStore';
import { useIdleMonitor } from './useIdleMonitor';

vi.mock('../lib/invoke');

const initial: MonitorSettings = {
  idleThreshold: 180,
  isRepeatEnabled: true,
  activeSoundId: 'default',
  sounds: DEFAULT_SOUNDS,
};

function startMonitor(settings: Partial<MonitorSettings> = {}) {
  const store = new IdleMonitorStore();
  const hook = renderHook((props: MonitorSettings | null) => useIdleMonitor(store, props), {
    initialProps: { ...initial, ...settings } as MonitorSettings | null,
  });
  return { ...hook, store };
}

/** The counters alone, as the status panel shows them. */
const counters = ({ idleSeconds, nags, focusTime }: { idleSeconds: number; nags: number; focusTime: number }) => ({
  idleSeconds,
  nags,
  focusTime,
});

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

/** Runs one tick per reading, each reading being the idle time the back end reports at that tick. */
async function readIdle(backend: ReturnType<typeof fakeBackend>, ...readings: number[]) {
  for (const idle of readings) {
    backend.state.idle = idle;
    await advance(1000);
  }
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('useIdleMonitor', () => {
  it('reads the idle time once a second, the first time a second after it starts', async () => {
    const backend = fakeBackend();
    backend.state.idle = 42;
    const { result } = startMonitor();
    await advance(999);
    expect(backend.calls('get_idle_time')).toHaveLength(0);
    await advance(1);
    expect(result.current.idleSeconds).toBe(42);
    await advance(3000);
    expect(backend.calls('get_idle_time')).toHaveLength(4);
  });

  it('reads the idle time in the page where the shell offers that, and sends only the alarm over the bridge', async () => {
    const backend = fakeBackend();
    vi.mocked(idleSecondsInPage).mockImplementation(() => backend.state.idle);
    const { result } = startMonitor({ idleThreshold: 2 });
    await readIdle(backend, 1, 2, 3, 0);
    expect(backend.order()).toEqual(['play_sound']);
    expect(counters(result.current)).toEqual({ idleSeconds: 0, nags: 1, focusTime: 1 });
  });

  it('sounds the active entry at each multiple of the threshold and counts the nags', async () => {
    const backend = fakeBackend();
    const { result } = startMonitor({ idleThreshold: 3, activeSoundId: 'uoooo' });
    await readIdle(backend, 1, 2, 3, 4, 5, 6, 7);
    expect(backend.calls('play_sound')).toEqual([
      { name: 'uoooo.mp3', volume: 100, alarm: true },
      { name: 'uoooo.mp3', volume: 100, alarm: true },
    ]);
    expect(result.current.nags).toBe(2);
  });

  it.each([
    ['repeat on', true, [178, 179, 181, 182], 1],
    ['repeat off', false, [178, 179, 181, 182, 400], 1],
    ['repeat on, late over a later multiple', true, [179, 181, 182, 359, 362], 2],
  ])('does not lose an alarm to a late tick (%s)', async (_name, isRepeatEnabled, readings, nags) => {
    const backend = fakeBackend();
    const { result } = startMonitor({ isRepeatEnabled });
    await readIdle(backend, ...readings);
    expect(result.current.nags).toBe(nags);
  });

  it('counts a focus tick when the user is active and stops a sound the latch still holds', async () => {
    const backend = fakeBackend();
    const { result } = startMonitor({ idleThreshold: 5, isRepeatEnabled: false });
    await readIdle(backend, 0, 4, 5, 6, 0, 0);
    expect(backend.order().filter((cmd) => cmd !== 'get_idle_time')).toEqual(['play_sound', 'stop_sound']);
    expect(counters(result.current)).toEqual({ idleSeconds: 0, nags: 1, focusTime: 3 });
  });

  it('reads nothing while paused, shows 0 and leaves the counters alone', async () => {
    const backend = fakeBackend();
    const { result, store } = startMonitor();
    await readIdle(backend, 0, 7);
    act(() => store.pause());
    await readIdle(backend, 8, 9, 10);
    expect(backend.calls('get_idle_time')).toHaveLength(2);
    expect(counters(result.current)).toEqual({ idleSeconds: 0, nags: 0, focusTime: 1 });
    // Nothing is left to do until a setting changes: the page sleeps.
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does not sound on resume for a due time that passed while paused', async () => {
    const backend = fakeBackend();
    const { result, rerender, store } = startMonitor({ isRepeatEnabled: false });
    await readIdle(backend, 50);
    act(() => store.pause());
    await advance(5000);
    act(() => store.resume());
    await readIdle(backend, 500, 501);
    expect(result.current.nags).toBe(0);
    // The comparison starts afresh after the resume: a late tick from here on still counts.
    rerender({ ...initial, isRepeatEnabled: false, idleThreshold: 600 });
    await readIdle(backend, 599, 601);
    expect(result.current.nags).toBe(1);
  });

  it('restarts its timer on a change, so the next read comes a full second later with the new value', async () => {
    const backend = fakeBackend();
    const { result, rerender } = startMonitor();
    await readIdle(backend, 100);
    await advance(500);
    rerender({ ...initial, idleThreshold: 60 });
    backend.state.idle = 101;
    await advance(500);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    await advance(500);
    expect(backend.calls('get_idle_time')).toHaveLength(2);
    expect(result.current.nags).toBe(0); // idle at 100, choosing 60 fires at 120, not at once
    await readIdle(backend, 119, 120);
    expect(result.current.nags).toBe(1);
  });

  it('plays the new active entry at the next alarm without touching the one that plays', async () => {
    const backend = fakeBackend();
    const { rerender } = startMonitor({ idleThreshold: 2 });
    await readIdle(backend, 2);
    rerender({ ...initial, idleThreshold: 2, activeSoundId: 'uoooo' });
    await readIdle(backend, 3, 4);
    expect(backend.calls('play_sound')).toEqual([
      { name: 'hoooonk.mp3', volume: 100, alarm: true },
      { name: 'uoooo.mp3', volume: 100, alarm: true },
    ]);
    expect(backend.calls('stop_sound')).toEqual([]);
  });

  describe('while the page is hidden', () => {
    const setVisibility = (state: DocumentVisibilityState) => {
      Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };

    afterEach(() => {
      setVisibility('visible');
    });

    it('keeps counting without rendering, then renders the current values once when shown', async () => {
      const backend = fakeBackend();
      const store = new IdleMonitorStore();
      let renders = 0;
      const { result } = renderHook(() => {
        renders += 1;
        return useIdleMonitor(store, { ...initial, idleThreshold: 3 });
      });
      await readIdle(backend, 1);
      setVisibility('hidden');
      const rendersWhenHidden = renders;
      await readIdle(backend, 2, 3, 4, 0, 0, 1);
      expect(renders).toBe(rendersWhenHidden);
      expect(backend.calls('get_idle_time')).toHaveLength(7);
      expect(backend.calls('play_sound')).toHaveLength(1);
      act(() => setVisibility('visible'));
      expect(renders).toBe(rendersWhenHidden + 1);
      expect(counters(result.current)).toEqual({ idleSeconds: 1, nags: 1, focusTime: 2 });
    });

    it('sounds every alarm on time while hidden and shown in turn', async () => {
      const backend = fakeBackend();
      const { result } = startMonitor({ idleThreshold: 2 });
      for (let idle = 1; idle <= 12; idle += 1) {
        act(() => setVisibility(idle % 3 === 0 ? 'visible' : 'hidden'));
        await readIdle(backend, idle);
      }
      setVisibility('visible');
      expect(backend.calls('get_idle_time')).toHaveLength(12);
      expect(counters(result.current)).toEqual({ idleSeconds: 12, nags: 6, focusTime: 0 });
    });
  });

  describe('failures', () => {
    beforeEach(() => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
    });

    it('keeps the last idle time when the read fails and carries on', async () => {
      const backend = fakeBackend();
      const { result } = startMonitor();
      await readIdle(backend, 12);
      backend.handlers.get_idle_time = fails('Command get_idle_time not found');
      await advance(1000);
      expect(result.current.idleSeconds).toBe(12);
      expect(console.error).toHaveBeenCalledWith('Failed to fetch idle time:', 'Command get_idle_time not found');
      backend.handlers.get_idle_time = () => 13;
      await advance(1000);
      expect(result.current.idleSeconds).toBe(13);
    });

    it('leaves the latch released and the nags alone when the alarm cannot play', async () => {
      const backend = fakeBackend({ play_sound: fails("❌ ERROR: Sound file 'x' not found in any location!") });
      const { result } = startMonitor({ idleThreshold: 2 });
      await readIdle(backend, 2, 3);
      expect(result.current.nags).toBe(0);
      expect(console.error).toHaveBeenCalledWith(
        'Failed to play sound:',
        "❌ ERROR: Sound file 'x' not found in any location!",
      );
      expect(console.error).not.toHaveBeenCalledWith('Failed to fetch idle time:', expect.anything());
      backend.handlers.play_sound = () => null;
      await readIdle(backend, 4);
      expect(result.current.nags).toBe(1);
    });

    it('keeps the latch and counts no focus when the stop fails, and tries again at the next 0', async () => {
      const backend = fakeBackend({ stop_sound: fails('sending on a closed channel') });
      const { result } = startMonitor({ idleThreshold: 2, isRepeatEnabled: false });
      await readIdle(backend, 2, 0);
      expect(result.current.focusTime).toBe(0);
      expect(console.error).toHaveBeenCalledWith('Failed to stop sound:', 'sending on a closed channel');
      backend.handlers.stop_sound = () => null;
      await readIdle(backend, 0, 0);
      expect(backend.calls('stop_sound')).toHaveLength(2);
      expect(result.current.focusTime).toBe(2);
    });
  });
});
