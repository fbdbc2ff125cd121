// A pause from the tray and a timed pause kept across a restart, on the real app with its page: the tray's
// "Pause for 30 minutes" (chosen through the StatusNotifierItem's exported menu, as a host does) stops the
// alarm and offers Resume beside the pause items; a pausedUntil kept in settings.json a few seconds ahead holds the alarm
// back until then, ends by itself, and the next alarm sounds.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTraySession, launchWatching, stopAll, sleep, waitFor } from './harness.mjs';

const ALARM = 'Audio starting... 🔈';
const started = [];
after(() => stopAll(started));

async function start(settings) {
  const { xvfb, bus, watcher } = await startTraySession(started);
  const app = await launchWatching(started, { xvfb, bus, settings: { isRepeatEnabled: true, ...settings } });
  const service = await watcher.registered();
  const layout = async () => bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  const item = async (label) => (await layout()).match(new RegExp(`<\\((\\d+), \\{[^}]*'label': <'${label}'>`))[1];
  const enabled = async (label) =>
    !/'enabled': <false>/.test((await layout()).match(new RegExp(`\\{[^}]*'label': <'${label}'>[^}]*\\}`))[0]);
  const choose = async (label) =>
    bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.Event', await item(label), 'clicked', '<0>', '0');
  return { app, enabled, choose };
}

const alarmsSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === ALARM);

test('the tray\'s "Pause for 30 minutes" stops the alarm and offers Resume', { timeout: 90000 }, async () => {
  const { app, enabled, choose } = await start({});
  const mark = app.mark();
  await app.touch();
  await waitFor(() => alarmsSince(app, mark)[0], { timeout: 20000, interval: 200, what: 'the first alarm' });
  await choose('Pause for 30 minutes');
  // The pause items stay choosable while paused: another one replaces the pause.
  await waitFor(async () => (await enabled('Resume')) && (await enabled('Pause for 30 minutes')), {
    what: 'the page to pause and say so',
  });
  const pausedMark = app.mark();
  await sleep(15000);
  assert.equal(alarmsSince(app, pausedMark).length, 0, 'no alarm while paused, past the next repeat');

  await choose('Resume');
  await waitFor(async () => !(await enabled('Resume')), { what: 'the page to resume' });
});

test('a timed pause kept in settings.json ends by itself and the next alarm sounds', { timeout: 90000 }, async () => {
  const until = Date.now() + 20000;
  const { app, enabled } = await start({ pausedUntil: until });
  const mark = app.mark();
  await app.touch();
  await waitFor(async () => enabled('Resume'), { timeout: 15000, what: 'the kept pause in the tray' });
  const alarm = await waitFor(() => alarmsSince(app, mark)[0], { timeout: 40000, interval: 200, what: 'the alarm' });
  console.log(`first alarm ${((alarm.at - until) / 1000).toFixed(2)} s after the kept pause ended`);
  assert.ok(alarm.at >= until, 'no alarm before the pause ends');
  assert.equal(await enabled('Resume'), false, 'the tray offers the pause items again');
});
