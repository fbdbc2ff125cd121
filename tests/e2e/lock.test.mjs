// A locked session is not an absence while "Quiet while the screen is locked" is on: logind's LockedHint (a
// stand-in on the test's own system bus) holds the alarm back, and idle time counts from the unlock. With the
// switch off, as it starts, the alarm sounds behind the lock as before.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBus, launchWatching, startLogind, stopAll, sleep, waitFor } from './harness.mjs';

const LOCKED = 'Present without input: the screen is locked (logind, GNOME screen saver, freedesktop screen saver)';
const ENDS = 'Present without input no more; idle time counts from now';
const ALARM = 'Audio starting... 🔈';

const started = [];
after(() => stopAll(started));

// A 10 s threshold, and the lock switch as given.
async function launchLocked(quietWhileLocked, isRepeatEnabled = true) {
  const system = await startBus();
  started.push(system);
  const logind = await startLogind(system, { locked: true });
  started.push(logind);
  const app = await launchWatching(started, {
    settings: { quietWhileLocked, isRepeatEnabled },
    env: { DBUS_SYSTEM_BUS_ADDRESS: system.address },
  });
  return { app, logind };
}

const alarmsSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === ALARM);

test('switch on: no alarm behind the lock; the alarm comes a threshold after the unlock', { timeout: 90000 }, async () => {
  // Without repeat the page holds its alarm latch until the user is back, which the lock below stands for.
  const { app, logind } = await launchLocked(true, false);
  await app.waitForLine(LOCKED, { stream: 'out', timeout: 15000 });
  const lastInput = await app.touch();
  const mark = app.mark();
  await sleep(Math.max(0, lastInput + 15000 - Date.now()));
  assert.equal(alarmsSince(app, mark).length, 0, 'no alarm over 15 s at a 10 s threshold');
  assert.equal((await app.inspector.invoke('get_idle_time')).value, 0, 'idle time reads 0 while locked');

  const endMark = app.mark();
  const unlocked = Date.now();
  await logind.ask('unlock');
  await app.waitForLine(ENDS, { from: endMark });
  const alarm = await waitFor(() => alarmsSince(app, endMark)[0], { timeout: 20000, interval: 200, what: 'the alarm' });
  const after = (alarm.at - unlocked) / 1000;
  console.log(`alarm ${after.toFixed(2)} s after the unlock`);
  assert.ok(after >= 9.5 && after <= 11.6, `alarm at ${after} s after the unlock`);

  // Locked again while the alarm sounds: the sound stops at the next tick.
  const lockMark = app.mark();
  await logind.ask('lock');
  await app.waitForLine(LOCKED, { from: lockMark });
  await app.waitForLine('Told to Stop 🔇', { from: lockMark, timeout: 5000 });
});

test('switch off: the alarm sounds behind the lock, and nothing calls the lock presence', { timeout: 90000 }, async () => {
  const { app } = await launchLocked(false);
  const lastInput = await app.touch();
  const mark = app.mark();
  const alarm = await waitFor(() => alarmsSince(app, mark)[0], { timeout: 20000, interval: 200, what: 'the alarm' });
  const at = (alarm.at - lastInput) / 1000;
  console.log(`alarm ${at.toFixed(2)} s after the last input, locked, switch off`);
  assert.ok(at >= 9.5 && at <= 11.6, `alarm at ${at} s`);
  assert.ok(!app.out().some((l) => l.startsWith('Present without input')), app.out().join('\n'));
});
