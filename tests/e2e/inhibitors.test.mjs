// Who keeps Hoonk quiet, and overruling them: GNOME's session manager and KDE's power management policy agent
// (stand-ins of each) name each inhibitor's application and reason; an application on the ignore list never
// keeps Hoonk quiet (its inhibitor gives the alarm), another one's does; a change of the list applies at once;
// the inhibitor released ends the quiet.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchWatching, startPolicyAgent, startSessionManager, stopAll, sleep, waitFor } from './harness.mjs';

const INHIBITS = /^Present without input: an application inhibits idle \(/;
const ENDS = 'Present without input no more; idle time counts from now';
const ALARM = 'Audio starting... 🔈';
const PLAYER = { id: 'org.example.Player', name: 'Example Player' };

// The app's presence as it reports it, and its alarms logged since `mark`.
const presenceOf = async (app) => (await app.inspector.invoke('get_presence')).value;
const alarmsSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === ALARM);

// An ignored application inhibits (through `inhibit`, the stand-in's command): it is seen, never a reason, and the
// alarm comes a threshold after the last input.
async function ignoredInhibitorGivesTheAlarm(app, inhibit, player, where) {
  const mark = app.mark();
  const lastInput = await app.touch();
  await inhibit();
  await waitFor(async () => (await presenceOf(app)).seen.length === 1, { timeout: 10000, what: 'the player seen' });
  assert.deepEqual(await presenceOf(app), {
    quiet: false,
    reasons: [],
    seen: [{ id: player.id, name: player.id }],
    idleHiddenByInhibitors: false,
  });
  const alarm = await waitFor(() => alarmsSince(app, mark)[0], { timeout: 25000, interval: 200, what: 'the alarm' });
  const at = (alarm.at - lastInput) / 1000;
  console.log(`alarm ${at.toFixed(2)} s after the last input, an ignored application inhibiting${where}`);
  assert.ok(at >= 9 && at <= 13, `alarm at ${at} s`);
  assert.ok(!app.lines.slice(mark).some((l) => INHIBITS.test(l.text)), 'the ignored inhibitor is no presence');
}

const started = [];
after(() => stopAll(started));

test('an ignored application\'s inhibitor gives the alarm; another application\'s keeps quiet, named', { timeout: 150000 }, async () => {
  const app = await launchWatching(started, { settings: { isRepeatEnabled: false, ignoredApps: [PLAYER] } });
  const manager = await startSessionManager(app.bus);
  started.push(manager);
  const presence = () => presenceOf(app);

  // The ignored player inhibits.
  await ignoredInhibitorGivesTheAlarm(app, () => manager.ask(`inhibit 8 ${PLAYER.id} Playing music`), PLAYER, '');

  // Another application inhibits: quiet, and the page learns who and why.
  const second = app.mark();
  await app.touch();
  await manager.ask('inhibit 8 org.mozilla.firefox Playing video');
  await app.waitForLine(INHIBITS, { from: second, timeout: 10000 });
  await waitFor(async () => (await presence()).reasons[0]?.appId === 'org.mozilla.firefox', {
    timeout: 10000,
    what: 'the inhibitor named',
  });
  const now = await presence();
  assert.equal(now.quiet, true);
  assert.deepEqual(now.reasons, [
    { kind: 'inhibitor', appId: 'org.mozilla.firefox', appName: 'org.mozilla.firefox', detail: 'Playing video' },
  ]);
  assert.deepEqual(now.seen.map((a) => a.id), [PLAYER.id, 'org.mozilla.firefox']);
  await sleep(12000);
  assert.equal(alarmsSince(app, second).length, 0, 'no alarm under the other application\'s inhibitor');

  // Ignored from the settings too: it stops counting at once.
  const third = app.mark();
  const saved = await app.inspector.invoke('save_settings', {
    settings: { ignoredApps: [PLAYER, { id: 'org.mozilla.firefox', name: 'Firefox' }] },
  });
  assert.ok(!('rejected' in saved), JSON.stringify(saved));
  await app.waitForLine(ENDS, { from: third, timeout: 10000 });
  assert.equal((await presence()).quiet, false);
});

test('on KDE, an ignored application\'s inhibition gives the alarm; another\'s keeps quiet, named, until released', { timeout: 150000 }, async () => {
  const player = { id: 'example-player', name: 'Example Player' };
  const app = await launchWatching(started, { settings: { isRepeatEnabled: false, ignoredApps: [player] } });
  const agent = await startPolicyAgent(app.bus);
  started.push(agent);
  const presence = () => presenceOf(app);

  // The ignored player keeps the screen on (what org.freedesktop.ScreenSaver.Inhibit takes on Plasma).
  await ignoredInhibitorGivesTheAlarm(app, () => agent.ask(`inhibit 4 ${player.id} Playing music`), player, ' on KDE');

  // Another application keeps the screen on: quiet, named with its reason.
  const second = app.mark();
  await app.touch();
  await agent.ask('inhibit 4 firefox Playing video');
  await app.waitForLine(INHIBITS, { from: second, timeout: 10000 });
  await waitFor(async () => (await presence()).reasons[0]?.appId === 'firefox', {
    timeout: 10000,
    what: 'the inhibition named',
  });
  const now = await presence();
  assert.equal(now.quiet, true);
  assert.deepEqual(now.reasons, [{ kind: 'inhibitor', appId: 'firefox', appName: 'firefox', detail: 'Playing video' }]);
  assert.deepEqual(now.seen.map((a) => a.id), [player.id, 'firefox']);
  await sleep(12000);
  assert.equal(alarmsSince(app, second).length, 0, 'no alarm under the other application\'s inhibition');

  // Released: the quiet ends, the player (still inhibiting, ignored) keeps nothing quiet, and the alarm comes a
  // threshold after the end.
  const third = app.mark();
  await agent.ask('release firefox');
  const ended = await app.waitForLine(ENDS, { from: third, timeout: 10000 });
  assert.deepEqual((await presence()).reasons, []);
  const next = await waitFor(() => alarmsSince(app, third)[0], { timeout: 25000, interval: 200, what: 'the alarm after' });
  const after = (next.at - ended.at) / 1000;
  console.log(`alarm ${after.toFixed(2)} s after the inhibition was released`);
  assert.ok(after >= 9 && after <= 13, `alarm at ${after} s`);
});
