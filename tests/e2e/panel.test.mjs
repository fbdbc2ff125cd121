// Hoonk in a real panel: xfce4-panel 4.18 under Xvfb, whose systray plugin hosts StatusNotifierItems, with
// its settings daemon on the test's private bus. The icon registers with the panel's own watcher; the tooltip
// shown when the pointer rests on the icon says Hoonk's state ("Watching", "Paused until 2:05 AM"), and the menu
// the panel draws on a right click groups its items with separators: Show | the pause items and Resume | Quit,
// read as Hoonk exports it over the session bus and counted in the panel's drawing, and chosen from with the
// keyboard.
// Screenshots of each, running and paused, go to tests/e2e/artifacts/panel for a person to look at
// (panel-tooltip.png, panel-menu.png, panel-tooltip-paused.png, panel-menu-paused.png; the README's tray
// pictures in docs/screenshots are these).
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

// The menu the panel drew: a window on screen, taller than the panel. (It is not on the accessibility bus: the
// systray plugin runs in the panel's plugin wrapper, whose popups GTK does not expose.)
async function drawnMenu(display) {
  const tree = await x(display, 'xwininfo', ['-root', '-children']);
  for (const [, id, width, height] of tree.matchAll(/^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)[+-]/gm)) {
    if (Number(height) < 100) continue;
    const info = await x(display, 'xwininfo', ['-id', id]).catch(() => '');
    if (/IsViewable/.test(info)) return { id, width: Number(width), height: Number(height) };
  }
  return null;
}

// The rows of the menu's picture where it draws a separator: a line of one colour, not the menu's own, across
// most of its width. Consecutive rows count as one line; the menu's frame is left out.
async function separatorLines(display, menu, picture) {
  await x(display, 'import', ['-window', menu.id, picture]);
  const rgb = await x(display, 'convert', [picture, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 16 << 20 });
  const colour = (px, py) => rgb.readUIntBE((py * menu.width + px) * 3, 3);
  const background = colour(Math.floor(menu.width / 2), 4);
  const lines = [];
  for (let py = 4; py < menu.height - 4; py++) {
    const row = Array.from({ length: menu.width - 8 }, (_, px) => colour(px + 4, py));
    const middle = row[Math.floor(row.length / 2)];
    const line = middle !== background && row.filter((c) => c === middle).length > row.length * 0.8;
    if (line && lines.at(-1) !== py - 1) lines.push(py);
    else if (line) lines[lines.length - 1] = py;
  }
  return lines;
}

// The menu as Hoonk exports it over com.canonical.dbusmenu, written the same way.
async function exportedMenu(bus, service) {
  const layout = await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return [...layout.matchAll(/<\((\d+), (\{[^}]*\})/g)]
    .filter((m) => m[1] !== '0')
    .map((m) => (/'type': <'separator'>/.test(m[2]) ? '---' : m[2].match(/'label': <'([^']*)'>/)?.[1]));
}

const MENU = ['Show', '---', 'Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow', 'Resume', '---', 'Quit'];
// The icon is the first and only one at the panel's left end.
const ICON = ['13', '13'];

test('xfce4-panel shows the icon, its state in the tooltip and a menu in three groups', { skip, timeout: 180000 }, async () => {
  const xvfb = await startXvfb();
  const bus = await startBus();
  const config = tempDir('hoonk-xfce-');
  mkdirSync(join(config, 'xfce4', 'xfconf', 'xfce-perchannel-xml'), { recursive: true });
  writeFileSync(join(config, 'xfce4', 'xfconf', 'xfce-perchannel-xml', 'xfce4-panel.xml'), PANEL_XML);
  const env = { ...xvfb.env, ...bus.env, XDG_CONFIG_HOME: config, NO_AT_BRIDGE: '1' };
  const xfconfd = run(XFCONFD, [], env);
  const panel = run('xfce4-panel', [], env);
  let app;
  const rest = async (name) => {
    await x(xvfb.display, 'xdotool', ['mousemove', '400', '300']);
    await sleep(500);
    await x(xvfb.display, 'xdotool', ['mousemove', ...ICON]);
    await sleep(2500);
    await x(xvfb.display, 'import', ['-window', 'root', '-crop', '420x140+0+0', join(ARTIFACTS, name)]);
  };
  // Opens the menu with a right click and photographs it; gives the rows of its separators.
  const openMenu = async (name) => {
    await x(xvfb.display, 'xdotool', ['mousemove', ...ICON, 'click', '3']);
    const menu = await waitFor(() => drawnMenu(xvfb.display), { timeout: 15000, what: "the panel's menu" });
    await sleep(500);
    await x(xvfb.display, 'import', ['-window', 'root', '-crop', '420x300+0+0', join(ARTIFACTS, name)]);
    return separatorLines(xvfb.display, menu, join(ARTIFACTS, `only-${name}`));
  };
  try {
    await waitFor(
      () => bus.call('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.freedesktop.DBus.Peer.Ping').then(() => true, () => false),
      { timeout: 30000, what: "the panel's StatusNotifierWatcher" },
    ).catch((e) => {
      throw new Error(`${e.message}\n${panel.log().slice(-2000)}`);
    });
    app = await launchApp(xvfb, { bus, env: { XDG_CONFIG_HOME: tempDir('hoonk-config-') } });
    await app.connectInspector(30000);
    const service = await waitFor(
      async () =>
        (await bus.call('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties.Get',
          'org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems')).match(/'([^'/]+)\/StatusNotifierItem'/)?.[1],
      { timeout: 20000, what: 'the item registered with the panel' },
    );
    // With no window manager the window would sit over the panel at the screen's top left and take the clicks
    // meant for the icon: close it first. The panel is a tray, so closing hides.
    await app.waitViewable(true, 30000);
    await app.closeWindow();
    await app.waitViewable(false);

    const tooltip = () =>
      bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'ToolTip');
    await waitFor(async () => /'Watching'/.test(await tooltip()), { timeout: 20000, what: 'the tooltip to say Watching' });
    await rest('panel-tooltip.png');

    assert.deepEqual(await exportedMenu(bus, service), MENU);
    assert.equal((await openMenu('panel-menu.png')).length, 2, 'the panel drew two separators');

    // The panel's own menu in the order it drew: Show, a separator (the keys step over it), then the first
    // pause item.
    await x(xvfb.display, 'xdotool', ['key', 'Down', 'Down', 'Return']);
    await waitFor(async () => /'Paused until \d{1,2}:\d\d( [AP]M)?'/.test(await tooltip()), { what: 'the tooltip to say Paused until' });
    assert.equal((await app.windowInfo()).viewable, false, 'a pause leaves the window hidden');
    await rest('panel-tooltip-paused.png');
    assert.equal((await openMenu('panel-menu-paused.png')).length, 2);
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
