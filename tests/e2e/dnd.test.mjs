// The desktop's Do Not Disturb keeps Hoonk quiet while "Quiet while Do Not Disturb" is on: GNOME's show-banners
// through real GSettings (dconf-service on the test's own bus), XFCE's /do-not-disturb through the real
// xfconfd. With the switch off (the default) Do Not Disturb changes nothing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { chmodSync } from 'node:fs';
import { promisify } from 'node:util';
import { startBus, launchWatching, configWith, stopAll, tempDir, sleep } from './harness.mjs';

const execFileP = promisify(execFile);
const DND = 'Present without input: Do Not Disturb (GNOME, KDE Plasma, XFCE)';
const ENDS = 'Present without input no more; idle time counts from now';

const started = [];
after(() => stopAll(started));

function daemon(cmd, env) {
  const proc = spawn(cmd, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'ignore'] });
  return { proc, stop: async () => { if (proc.exitCode === null) { proc.kill('SIGTERM'); await new Promise((r) => proc.once('exit', r)); } } };
}

// A desktop's settings services on a bus of the test's own, sharing one configuration and runtime folder with
// the app, as they would in a login session.
async function launch(quietWhileDoNotDisturb) {
  const config = configWith({ idleThreshold: 10, quietWhileDoNotDisturb });
  const runtime = tempDir('hoonk-runtime-');
  chmodSync(runtime, 0o700);
  const bus = await startBus();
  started.push(bus);
  const env = { ...bus.env, XDG_CONFIG_HOME: config, XDG_RUNTIME_DIR: runtime, GSETTINGS_BACKEND: 'dconf' };
  started.push(daemon('/usr/libexec/dconf-service', env));
  started.push(daemon('/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd', env));
  const tool = async (cmd, args) => execFileP(cmd, args, { env: { ...process.env, ...env } });
  // Waits for a service by asking it, as its own tool would.
  for (let i = 0; ; ++i) {
    try {
      await tool('gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'true']);
      await tool('xfconf-query', ['-c', 'xfce4-notifyd', '-p', '/do-not-disturb', '-n', '-t', 'bool', '-s', 'false']);
      break;
    } catch (error) {
      if (i > 50) throw error;
      await sleep(200);
    }
  }
  const app = await launchWatching(started, { bus, config, env });
  return { app, tool };
}

const presence = async (app) => (await app.inspector.invoke('get_presence')).value;

test('GNOME and XFCE Do Not Disturb keep Hoonk quiet while the switch is on, and are followed both ways', { timeout: 120000 }, async () => {
  const { app, tool } = await launch(true);
  const line = await app.waitForLine(/^Idle time source:/, { stream: 'out', timeout: 15000 });
  assert.ok(line.text.includes('Do Not Disturb (GNOME, KDE Plasma, XFCE)'), line.text);

  const cases = [
    ['GNOME', ['gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'false']],
      ['gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'true']]],
    ['XFCE', ['xfconf-query', ['-c', 'xfce4-notifyd', '-p', '/do-not-disturb', '-s', 'true']],
      ['xfconf-query', ['-c', 'xfce4-notifyd', '-p', '/do-not-disturb', '-s', 'false']]],
  ];
  for (const [desktop, on, off] of cases) {
    const mark = app.mark();
    await tool(...on);
    await app.waitForLine(DND, { from: mark, timeout: 10000 });
    assert.deepEqual((await presence(app)).reasons, [{ kind: 'dnd' }], desktop);
    assert.equal((await app.inspector.invoke('get_idle_time')).value, 0, `${desktop}: idle time reads 0`);
    await tool(...off);
    await app.waitForLine(ENDS, { from: mark, timeout: 10000 });
    assert.equal((await presence(app)).quiet, false, desktop);
  }
});

test('with the switch off, Do Not Disturb changes nothing', { timeout: 90000 }, async () => {
  const { app, tool } = await launch(false);
  await app.waitForLine(/^Idle time source:/, { stream: 'out', timeout: 15000 });
  await tool('gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'false']);
  await sleep(2000);
  assert.equal((await presence(app)).quiet, false);
  assert.ok(!app.out().some((l) => l.startsWith('Present without input')), app.out().join('\n'));
});
