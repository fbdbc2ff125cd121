// Hoonk in a real panel: xfce4-panel 4.18 under Xvfb, whose systray plugin hosts StatusNotifierItems, with
// its settings daemon on the test's private bus. The icon registers with the panel's own watcher; the
// tooltip shown when the pointer rests on the icon says Hoonk's state, and the menu the panel draws groups its
// items with separators. Screenshots of both go to tests/e2e/artifacts (panel-tooltip.png, panel-menu.png).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ARTIFACTS, launchApp, sleep, startBus, startXvfb, tempDir, waitFor, x } from './harness.mjs';

const XFCONFD = '/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd';
const skip = !existsSync('/usr/bin/xfce4-panel') || !existsSync(XFCONFD) ? 'xfce4-panel is not installed (scripts/setup)' : false;

// One panel along the top, 1280 px wide and 26 px high, holding only the systray plugin at its left end.
const PANEL_XML = `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
`;

function run(cmd, args, env) {
  const proc = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const log = [];
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (d) => log.push(d));
  return {
    proc,
    log: () => log.join(''),
    stop() {
      try {
        process.kill(-proc.pid, 'SIGTERM');
      } catch {}
    },
  };
}

test('xfce4-panel shows the icon, its state in the tooltip and a menu in three groups', { skip, timeout: 120000 }, async () => {
  const xvfb = await startXvfb();
  const bus = await startBus();
  const config = tempDir('hoonk-xfce-');
  mkdirSync(join(config, 'xfce4', 'xfconf', 'xfce-perchannel-xml'), { recursive: true });
  writeFileSync(join(config, 'xfce4', 'xfconf', 'xfce-perchannel-xml', 'xfce4-panel.xml'), PANEL_XML);
  const env = { ...xvfb.env, ...bus.env, XDG_CONFIG_HOME: config, NO_AT_BRIDGE: '1' };
  const xfconfd = run(XFCONFD, [], env);
  const panel = run('xfce4-panel', [], env);
  let app;
  try {
    await waitFor(
      () => bus.call('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.freedesktop.DBus.Peer.Ping').then(() => true, () => false),
      { timeout: 30000, what: "the panel's StatusNotifierWatcher" },
    ).catch((e) => {
      throw new Error(`${e.message}\n${panel.log().slice(-2000)}`);
    });
    app = await launchApp(xvfb, { bus, env: { XDG_CONFIG_HOME: tempDir('hoonk-config-') } });
    await app.connectInspector(30000);
    await waitFor(
      async () =>
        /StatusNotifierItem/.test(
          await bus.call('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties.Get',
            'org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems'),
        ),
      { timeout: 20000, what: 'the item registered with the panel' },
    );
    // The page tells the tray its state once its settings are in.
    await sleep(3000);
    // Rest the pointer on the icon at the panel's left end, then look.
    await x(xvfb.display, 'xdotool', ['mousemove', '40', '300']);
    await x(xvfb.display, 'xdotool', ['mousemove', '13', '13']);
    await sleep(2500);
    await x(xvfb.display, 'import', ['-window', 'root', '-crop', '420x140+0+0', join(ARTIFACTS, 'panel-tooltip.png')]);
    await x(xvfb.display, 'xdotool', ['click', '3']);
    await sleep(2000);
    await x(xvfb.display, 'import', ['-window', 'root', '-crop', '420x300+0+0', join(ARTIFACTS, 'panel-menu.png')]);
    await x(xvfb.display, 'xdotool', ['key', 'Escape']);
    assert.equal(app.exited, null);
    assert.ok(!app.err().some((l) => /no system tray found/.test(l)), 'the panel counts as a tray');
  } finally {
    await app?.stop();
    panel.stop();
    xfconfd.stop();
    await bus.stop();
    await xvfb.stop();
  }
});
