import { Profiler } from 'react';
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { idleSecondsInPage, invokeCommand } from '../lib/invoke';
import { fakeBackend } from '../test/fakeBackend';
import { AppRoot } from './AppRoot';

vi.mock('../lib/invoke');

/**
 * The page spends most of its life closed to the tray, where every second costs the user's machine: a tick of a
 * hidden page reads the idle time once and does nothing else. No render, no other command, no new timer; the
 * history's batch goes out once a minute. Counted over whole minutes of a fake clock, so a listener, a timer or a
 * render that joins the hidden path shows here.
 */
const setVisibility = (state: DocumentVisibilityState) => {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
};

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  setVisibility('visible');
  vi.useRealTimers();
});

describe('a hidden page, once a second', () => {
  const cases = [
    { source: 'the page idle function', inPage: true },
    { source: 'the bridge', inPage: false },
  ];

  for (const { source, inPage } of cases) {
    it(`reads the idle time once through ${source} and does nothing else`, async () => {
      const backend = fakeBackend();
      const pageReads = vi.fn(() => backend.state.idle);
      if (inPage) vi.mocked(idleSecondsInPage).mockImplementation(pageReads);
      let commits = 0;
      render(
        <Profiler id="page" onRender={() => (commits += 1)}>
          <AppRoot />
        </Profiler>,
      );
      // Past the splash and the window's first showing, with some focus seconds and an idle reading that changes.
      await advance(7000);
      setVisibility('hidden');
      await advance(5000);

      const seconds = 180;
      const before = { calls: vi.mocked(invokeCommand).mock.calls.length, commits, reads: pageReads.mock.calls.length };
      const timers = [vi.spyOn(globalThis, 'setTimeout'), vi.spyOn(globalThis, 'setInterval')];
      const frames = vi.spyOn(globalThis, 'requestAnimationFrame');
      for (let second = 0; second < seconds; second += 1) {
        backend.state.idle = second % 7; // input now and then: focus seconds, readings that change
        await advance(1000);
      }

      const calls = vi.mocked(invokeCommand).mock.calls.slice(before.calls).map(([name]) => name);
      const bridgeReads = calls.filter((name) => name === 'get_idle_time').length;
      const batches = calls.filter((name) => name === 'record_history').length;
      expect(inPage ? pageReads.mock.calls.length - before.reads : bridgeReads).toBe(seconds);
      expect(inPage ? bridgeReads : pageReads.mock.calls.length).toBe(0);
      expect(calls.filter((name) => name !== 'get_idle_time' && name !== 'record_history')).toEqual([]);
      expect(batches).toBeLessThanOrEqual(seconds / 60);
      expect(commits - before.commits).toBe(0);
      expect(timers.map((spy) => spy.mock.calls.length)).toEqual([0, 0]);
      expect(frames).not.toHaveBeenCalled();
    });
  }
});
