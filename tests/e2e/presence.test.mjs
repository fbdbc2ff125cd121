// A film or a presentation is not an absence: while the window with focus is full screen (the window manager's
// word, EWMH) or an application holds an idle inhibitor, no alarm comes, and idle time counts from its end.
// Xvfb has no window manager here and the session bus no session manager; small programs play their parts.
// Our own window full screen is the user looking at Hoonk, which changes nothing.
// e2e: starts first (a minute and a half)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startXvfb,
  launchApp,
  startFilm,
  tempDir,
  startSessionManager,
  makeActiveAndFullScreen,
  sleep,
  waitFor,
  ARTIFACTS,
} from './harness.mjs';

const FULL_SCREEN = 'a full-screen window has focus (X11)';
const STARTS = `Present without input: ${FULL_SCREEN}`;
const ENDS = 'Present without input no more; idle time counts from now';

let xvfb;
let app;
let film;
let manager;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb);
  await app.waitViewable(true, 15000);
  await sleep(500);
});
after(async () => {
  await film?.stop();
  await manager?.stop();
  await app?.stop();
  await xvfb?.stop();
});

const alarmsSince = (mark) =>
  app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈');
const secondsSince = (start, line) => (line.at - start) / 1000;
// Due a threshold (10 s) after its start; a loaded machine (end-to-end files run beside each other on two cores)
// may be slow to show it, and a late alarm still fails the bounds each test checks.
const firstAlarmSince = (mark, what) =>
  waitFor(() => alarmsSince(mark)[0], { timeout: 40000, interval: 200, what });
// Start and end lines of presence, as slow to come under load.
const LINE_WAIT = 20000;

// The user comes back, and the test starts from a stretch of its own: an alarm of the stretch the test before left
// running (its repeat, or one the page decided just before the touch that the back end logs just after) lands
// before the log is marked, so that it is never counted as this test's. Gives the mark and the last input.
async function freshStretch() {
  await app.touch();
  await sleep(2500); // the page's monitor reads the idle time once a second: two readings and a margin
  const lastInput = await app.touch();
  return { mark: app.mark(), lastInput };
}

test('the start-up line names what counts as presence', () => {
  const lines = app.out().filter((l) => l.startsWith('Idle time source:'));
  assert.deepEqual(lines, [
    `Idle time source: X11 XScreenSaver; present without input while: ${FULL_SCREEN}, ` +
      'an application inhibits idle (GNOME session manager, KDE power management), ' +
      'the screen is locked (logind, GNOME screen saver, freedesktop screen saver), ' +
      'an application records from a microphone (sound server), Do Not Disturb (GNOME, KDE Plasma, XFCE)',
  ], `standard error:\n${app.lines.filter((l) => l.stream === 'err').map((l) => l.text).join('\n')}`);
});

test('no alarm while a film is full screen; it comes a threshold after the film leaves full screen', { timeout: 120000 }, async () => {
  await app.chooseThreshold('10s');
  const { mark, lastInput } = await freshStretch();
  film = await startFilm(xvfb);
  await app.waitForLine(STARTS, { from: mark, timeout: LINE_WAIT });
  await app.screenshot(join(ARTIFACTS, 'presence-film.png'));

  // Well past the threshold, and past the moment the alarm would come without the film.
  await sleep(Math.max(0, lastInput + 15000 - Date.now()));
  assert.equal(alarmsSince(mark).length, 0, 'no alarm over the film');
  assert.ok((await app.inspector.invoke('get_idle_time')).value === 0, 'idle time reads 0 while it holds');

  const endMark = app.mark();
  const ended = Date.now();
  await film.ask('leave');
  await app.waitForLine(ENDS, { from: endMark, timeout: LINE_WAIT });
  const alarm = await firstAlarmSince(endMark, 'the alarm after the film');
  const after = secondsSince(ended, alarm);
  console.log(`alarm ${after.toFixed(2)} s after the film left full screen`);
  assert.ok(after >= 9.5 && after <= 12.5, `alarm at ${after} s after the end`);
  film.end();
  if (film.proc.exitCode === null) await new Promise((r) => film.proc.once('exit', r));
});

test('our own window full screen and active changes nothing', { timeout: 90000 }, async () => {
  const { mark, lastInput } = await freshStretch();
  await makeActiveAndFullScreen(xvfb, await app.windowId());
  const alarm = await firstAlarmSince(mark, 'the alarm');
  const at = secondsSince(lastInput, alarm);
  console.log(`alarm ${at.toFixed(2)} s after the last input, our window full screen`);
  assert.ok(at >= 9.5 && at <= 11.6, `alarm at ${at} s`);
  assert.ok(!app.lines.slice(mark).some((l) => l.text === STARTS), 'our own window is no film');
});

test('no alarm while an application holds an idle inhibitor (GNOME); it comes a threshold after it goes', { timeout: 120000 }, async () => {
  manager = await startSessionManager(app.bus);
  const { mark, lastInput } = await freshStretch();
  await manager.ask('inhibit 8');
  await app.waitForLine(/^Present without input: an application inhibits idle \(/, { from: mark, timeout: LINE_WAIT });

  await sleep(Math.max(0, lastInput + 15000 - Date.now()));
  assert.equal(alarmsSince(mark).length, 0, 'no alarm under the inhibitor');

  const endMark = app.mark();
  const released = Date.now();
  await manager.ask('release');
  await app.waitForLine(ENDS, { from: endMark, timeout: LINE_WAIT });
  const alarm = await firstAlarmSince(endMark, 'the alarm after the inhibitor');
  const after = secondsSince(released, alarm);
  console.log(`alarm ${after.toFixed(2)} s after the inhibitor went`);
  assert.ok(after >= 9.5 && after <= 12.5, `alarm at ${after} s after the end`);
});

// The film's window names itself by its WM_CLASS class, "Film": the ignore list overrules it as on Wayland.
for (const [what, settings] of [
  ['with "Quiet while full screen" off', { quietWhileFullScreen: false }],
  ['with the film on the ignore list', { ignoredApps: [{ id: 'Film', name: 'Film' }] }],
]) test(`${what}, a film is an absence like any other`, { timeout: 120000 }, async () => {
  // The choice as kept from an earlier run: the back end reads it at start, before the page asks for anything.
  const config = tempDir('hoonk-config-');
  mkdirSync(join(config, 'hoonk'));
  writeFileSync(
    join(config, 'hoonk', 'settings.json'),
    JSON.stringify({ version: 1, idleThreshold: 10, isRepeatEnabled: true, ...settings }),
  );
  const loud = await launchApp(xvfb, { env: { XDG_CONFIG_HOME: config } });
  let loudFilm;
  try {
    // The first app's window has the same title: wait for this one's page instead.
    await loud.connectInspector(30000);
    const lastInput = await loud.touch();
    const mark = loud.mark();
    loudFilm = await startFilm(xvfb);
    const alarm = await waitFor(
      () => loud.lines.slice(mark).find((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈'),
      { timeout: 40000, interval: 200, what: 'the alarm over the film' },
    );
    const at = secondsSince(lastInput, alarm);
    console.log(`alarm ${at.toFixed(2)} s after the last input, over a film, ${what}`);
    assert.ok(at >= 9.5 && at <= 11.6, `alarm at ${at} s`);
    const said = loud.lines.slice(mark).filter((l) => l.text.startsWith('Present without input'));
    assert.deepEqual(said, [], 'the film is not presence');
  } finally {
    loudFilm?.end();
    await loud.stop();
  }
});
