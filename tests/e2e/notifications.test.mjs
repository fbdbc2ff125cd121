// The alarm as a desktop notification, on the real app against a stand-in notification server that records
// the calls and plays the user choosing an action: with no audio output (SDL given a driver that cannot open)
// the alarm still reaches the user, and its "Pause for 30 minutes" pauses; with "Show a notification with the
// alarm" on, a heard alarm is notified too, without actions where the server takes none, and the
// notification goes when the user comes back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, startTraySession, startNotificationServer, launchWatching, stopAll, tempDir, waitFor } from './harness.mjs';

const started = [];
after(() => stopAll(started));

async function start({ audio, settings = {}, actions = true, env = {} }) {
  const { xvfb, bus, watcher } = await startTraySession(started);
  const server = await startNotificationServer(bus, { actions });
  started.push(server);
  const app = await launchWatching(started, { xvfb, bus, audio, env, settings: { isRepeatEnabled: true, ...settings } });
  const service = await watcher.registered();
  // The tray's tooltip text as a host reads it: (icon name, pixmaps, title, text).
  const tooltip = async () =>
    bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'ToolTip');
  return { app, bus, server, tooltip };
}

test('no audio output: the alarm comes as a notification, and its "Pause for 30 minutes" pauses', { timeout: 90000 }, async () => {
  const { app, bus, server, tooltip } = await start({ audio: 'none' });
  await waitFor(async () => /'Watching'/.test(await tooltip()), { timeout: 20000, what: 'the tooltip to say Watching' });
  await app.touch();
  const [alarm] = await waitFor(() => server.notified().length && server.notified(), {
    timeout: 30000,
    interval: 200,
    what: 'the alarm notification',
  });
  assert.equal(alarm.app, 'Hoonk');
  assert.equal(alarm.desktopEntry, 'io.github.hoonk.Hoonk');
  // An icon whatever the server: not installed here, so no themed file to name: the picture itself.
  assert.deepEqual([alarm.icon, alarm.imagePath, alarm.imageData], ['', '', [64, 64]]);
  assert.equal(alarm.urgency, 2, 'an alarm nobody heard is critical');
  assert.match(alarm.body, /could not sound: no audio output/);
  assert.deepEqual(alarm.actions, ['default', 'Show Hoonk', 'pause-30m', 'Pause for 30 minutes']);
  assert.ok(app.err().some((l) => l.startsWith('Failed to get output stream: ')), 'the console says why');

  const invoked = Date.now();
  // As dunst does with a critical notification: the action is sent and the notification stays up.
  await server.ask(`act ${alarm.id} pause-30m`);
  await waitFor(async () => /'Paused until \d{1,2}:\d\d( [AP]M)?'/.test(await tooltip()), { what: 'the page to pause' });
  await waitFor(() => server.calls().find((c) => c.event === 'close' && c.id === alarm.id), {
    what: 'the notification whose action was taken to be closed',
  });
  // For 30 minutes from the choice, as Hoonk's own interface tells other programs.
  const until = Number(
    (await bus.call('io.github.hoonk.Hoonk', '/io/github/hoonk/Hoonk', 'org.freedesktop.DBus.Properties.Get', 'io.github.hoonk.Hoonk1', 'PausedUntil')).match(/(-?\d+)>/)[1],
  );
  const minutes = (until * 1000 - invoked) / 60000;
  assert.ok(minutes > 29 && minutes < 31, `paused for ${minutes.toFixed(2)} minutes`);
  assert.equal(app.exited, null);
});

test('with the switch on, a heard alarm is notified too, without actions where the server takes none; it goes when the user is back', {
  timeout: 90000,
}, async () => {
  // The icon installed as the package installs it, in a data folder of the test's own.
  const data = tempDir('hoonk-icons-');
  started.push({ stop: async () => rmSync(data, { recursive: true, force: true }) });
  const icon = join(data, 'icons/hicolor/128x128/apps/io.github.hoonk.Hoonk.png');
  mkdirSync(join(data, 'icons/hicolor/128x128/apps'), { recursive: true });
  copyFileSync(join(ROOT, 'backend/icons/128x128.png'), icon);
  copyFileSync('/usr/share/icons/hicolor/index.theme', join(data, 'icons/hicolor/index.theme'));
  const { app, server } = await start({
    audio: 'disk',
    settings: { notifyWithAlarm: true },
    actions: false,
    env: { XDG_DATA_DIRS: `${data}:/usr/share` },
  });
  await app.touch();
  const [alarm] = await waitFor(() => server.notified().length && server.notified(), {
    timeout: 30000,
    interval: 200,
    what: 'the alarm notification',
  });
  assert.equal(alarm.urgency, 1);
  // Installed: the icon by its file, which every server can open, and no pixels beside it.
  assert.deepEqual([alarm.icon, alarm.imageData], [icon, null]);
  assert.doesNotMatch(alarm.body, /could not sound/);
  assert.deepEqual(alarm.actions, [], 'no actions offered to a server that takes none');
  assert.ok(app.out().includes('Audio starting... 🔈'), 'the alarm sounded as well');

  await app.touch();
  await waitFor(() => server.calls().find((c) => c.event === 'close' && c.id === alarm.id), {
    timeout: 15000,
    what: 'the notification to be withdrawn',
  });
});
