// The idle checks every real desktop gets (desktop-*.test.mjs): Hoonk started on the compositor names the
// expected idle source, stays quiet while the user works, and sounds the alarm on time once the user leaves.
import assert from 'node:assert/strict';
import { sleep, waitFor } from './harness.mjs';
import { alarmsSince, launchOnWayland } from './desktops.mjs';

export const THRESHOLD_S = 10;

// Starts Hoonk on `desktop` with a 10 s threshold (sounded once) and waits for its page.
export async function startHoonk(desktop) {
  const app = await launchOnWayland(desktop, { idleThreshold: THRESHOLD_S, isRepeatEnabled: false });
  try {
    await app.waitForLine(/^Idle time source: /, { timeout: 30000 });
    await app.connectInspector(30000);
  } catch (e) {
    await app.stop();
    throw new Error(`${e.message}\nHoonk said:\n${app.lines.map((l) => l.text).join('\n')}`);
  }
  return app;
}

// The source the start-up line names.
export function idleSourceLine(app) {
  return app.lines.find((l) => /^Idle time source: /.test(l.text))?.text;
}

// Input every 2 s for 25 s: no alarm may sound. Gives the time of the last input.
export async function workFor25Seconds(app, desktop) {
  const mark = app.mark();
  const start = Date.now();
  let last = await desktop.input();
  while (Date.now() - start < 25000) {
    await sleep(2000 - (Date.now() - last));
    last = await desktop.input();
  }
  assert.deepEqual(alarmsSince(app, mark), [], 'no alarm while the user works');
  return last;
}

// How early the alarm may come: the compositor's one-second idle notice is its own timer's, and can fire a few
// hundredths of a second early (KWin's once came at 9.99 s).
const EARLY_S = 0.05;

// The user left at `lastInput`: the alarm comes 10–11.6 s later (whole seconds, a tick a second, the
// compositor's one-second idle notice). Gives the delay in seconds.
export async function alarmAfter(app, lastInput, mark) {
  const [alarm] = await waitFor(() => {
    const alarms = alarmsSince(app, mark);
    return alarms.length ? alarms : null;
  }, { timeout: 20000 + lastInput - Date.now(), interval: 50, what: 'the alarm' });
  const delay = (alarm.at - lastInput) / 1000;
  assert.ok(delay >= THRESHOLD_S - EARLY_S && delay <= THRESHOLD_S + 1.6, `alarm ${delay.toFixed(2)} s after the last input`);
  return delay;
}
