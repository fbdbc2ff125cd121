// The tray icon of the real app: as a StatusNotifierItem on a private session bus, driven the way a tray host
// drives it (Activate, the exported dbusmenu), and as an XEmbed icon in Debian's trayer, clicked with the
// mouse; and the one line it writes when no tray is there at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  ROOT,
  startXvfb,
  startBus,
  launchApp,
  startSniWatcher,
  startTrayer,
  findTrayIcon,
  x,
  sleep,
  waitFor,
  TEST_SETUP_NOTICE,
} from './harness.mjs';

// SDL's disk driver, which the tests listen through, announces itself on stderr.
const NO_TRAY = /^Hoonk: no system tray found/;
const ITEM = 'org.kde.StatusNotifierItem';

// The app's standard output lines since `mark`.
const outSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out').map((l) => l.text);

// Waits for the icon's menu to be up: a small mapped window of the app, named after the program.
async function waitForMenu(xvfb) {
  await waitFor(
    async () => {
      const ids = (await x(xvfb.display, 'xdotool', ['search', '--onlyvisible', '--name', '^hoonk$']).catch(() => ''))
        .split('\n')
        .filter(Boolean);
      for (const id of ids) {
        const info = await x(xvfb.display, 'xwininfo', ['-id', id]).catch(() => '');
        if (/IsViewable/.test(info) && Number(info.match(/Height: (\d+)/)?.[1]) > 20) return true;
      }
      return false;
    },
    { what: 'the tray menu' },
  );
}

// Runs `body` with an X server and a bus, and stops whatever it started, whatever happens.
async function withDesktop(body) {
  const started = [];
  const xvfb = await startXvfb();
  started.push(xvfb);
  const bus = await startBus();
  started.push(bus);
  const track = (thing) => (started.push(thing), thing);
  try {
    await body({ xvfb, bus, track });
  } finally {
    for (const thing of started.reverse()) await thing.stop();
  }
}

// The ids of the exported menu's items by label: { Show: 2, Quit: 3 }.
async function menuIds(bus, service) {
  const layout = await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return Object.fromEntries([...layout.matchAll(/<\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => [m[2], m[1]]));
}

// Whether each item of the exported menu can be chosen, by label (dbusmenu leaves "enabled" out while true).
async function menuEnabled(bus, service) {
  const layout = await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return Object.fromEntries(
    [...layout.matchAll(/<\((\d+), (\{[^}]*\})/g)]
      .filter((m) => /'label': </.test(m[2]))
      .map((m) => [m[2].match(/'label': <'([^']*)'>/)[1], !/'enabled': <false>/.test(m[2])]),
  );
}

// The exported menu from top to bottom as a host draws it: each item's label, "---" for a separator.
async function menuLayout(bus, service) {
  const layout = await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return [...layout.matchAll(/<\((\d+), (\{[^}]*\})/g)]
    .filter((m) => m[1] !== '0') // the root, where gdbus writes it that way
    .map((m) => (/'type': <'separator'>/.test(m[2]) ? '---' : m[2].match(/'label': <'([^']*)'>/)?.[1]));
}

const MENU = ['Show', 'Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow', 'Resume', 'Quit'];

test('a StatusNotifierItem host: Activate toggles the window, the menu shows it and quits', { timeout: 90000 }, async () => {
  await withDesktop(async ({ xvfb, bus, track }) => {
    const watcher = track(await startSniWatcher(bus));
    const app = track(await launchApp(xvfb, { bus }));
    const service = await watcher.registered();
    assert.match(service, /^org\.kde\.StatusNotifierItem-\d+-1$/);

    const property = (name) =>
      bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', ITEM, name);
    assert.equal(await property('Menu'), "(<objectpath '/MenuBar'>,)");
    assert.equal(await property('ItemIsMenu'), '(<false>,)');
    assert.equal(await property('Status'), "(<'Active'>,)");
    assert.equal(await property('Id'), "(<'io.github.hoonk.Hoonk'>,)");
    // The icon at the sizes hosts ask for, each ARGB in network byte order, drawn (not empty).
    const pixmaps = [...(await property('IconPixmap')).matchAll(/\((\d+), (\d+), \[(?:byte )?([^\]]*)\]\)/g)].map((m) => ({
      width: Number(m[1]),
      height: Number(m[2]),
      argb: m[3].split(', ').map(Number),
    }));
    const sizes = pixmaps.map((p) => `${p.width}x${p.height}`);
    for (const size of [16, 22, 24, 32, 48, 64]) assert.ok(sizes.includes(`${size}x${size}`), `a ${size} px pixmap in ${sizes}`);
    for (const { width, height, argb } of pixmaps) {
      assert.equal(argb.length, width * height * 4, `${width}x${height}: four bytes a pixel`);
      assert.ok(argb.some((byte, i) => i % 4 === 0 && byte === 255), `${width}x${height}: opaque pixels`);
    }

    // The page shows the window after its splash; close it, then toggle it from the tray.
    await app.waitViewable(true, 30000);
    await app.closeWindow();
    await app.waitViewable(false);
    let mark = app.mark();
    await bus.call(service, '/StatusNotifierItem', `${ITEM}.Activate`, '0', '0');
    await app.waitViewable(true);
    await bus.call(service, '/StatusNotifierItem', `${ITEM}.Activate`, '0', '0');
    await app.waitViewable(false);
    await app.waitForLine('Hiding window', { stream: 'out', from: mark });
    assert.deepEqual(outSince(app, mark), [
      'Tray Left Clicked',
      'Showing window',
      'Tray Left Clicked',
      'Hiding window',
    ]);

    // A host that asks the item to show its own menu gets it; no toggle, no line.
    mark = app.mark();
    await bus.call(service, '/StatusNotifierItem', `${ITEM}.ContextMenu`, '20', '20');
    await waitForMenu(xvfb);
    await x(xvfb.display, 'xdotool', ['key', 'Escape']);
    await sleep(300);
    assert.equal((await app.windowInfo()).viewable, false);
    assert.deepEqual(outSince(app, mark), []);

    // The menu a host draws from the exported layout: Show, the pause items, then Quit.
    const ids = await menuIds(bus, service);
    assert.deepEqual(Object.keys(ids), MENU);
    mark = app.mark();
    await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.Event', ids.Show, 'clicked', '<0>', '0');
    await app.waitViewable(true);
    // Quit while a sound plays: the process ends, and the sound with it.
    const page = await app.connectInspector();
    await page.invoke('play_sound', { name: 'uoooo.mp3' });
    await app.waitForLine('Audio starting... 🔈', { from: mark });
    mark = app.mark();
    await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.Event', ids.Quit, 'clicked', '<0>', '0');
    assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    assert.deepEqual(outSince(app, mark), [], 'the menu writes nothing');
    assert.ok(!app.err().some((l) => NO_TRAY.test(l)), 'a tray was found');
    assert.ok(!app.err().some((l) => /CRITICAL|WARNING/.test(l) && !TEST_SETUP_NOTICE.test(l)), app.err().join('\n'));
  });
});

test('no tray at start: one line on stderr, the app runs on, and a watcher that appears later gets the item', { timeout: 90000 }, async () => {
  await withDesktop(async ({ xvfb, bus, track }) => {
    const app = track(await launchApp(xvfb, { bus }));
    await app.waitForLine(NO_TRAY, { stream: 'err', timeout: 30000 });
    await app.waitViewable(true, 30000);
    const inspector = await app.connectInspector();
    assert.deepEqual(await inspector.invoke('show_main_window'), { value: null }, 'the page still works');

    const watcher = track(await startSniWatcher(bus));
    const service = await watcher.registered();
    const mark = app.mark();
    await bus.call(service, '/StatusNotifierItem', `${ITEM}.Activate`, '0', '0');
    await app.waitForLine('Hiding window', { stream: 'out', from: mark });
    await app.waitViewable(false);
    await sleep(500);
    assert.equal(app.err().filter((l) => NO_TRAY.test(l)).length, 1, 'said once');
    assert.equal(app.exited, null);
  });
});

test('an XEmbed tray: a left click toggles the window, the right button opens the menu', { timeout: 90000 }, async () => {
  await withDesktop(async ({ xvfb, bus, track }) => {
    track(await startTrayer(xvfb));
    // A watcher with no host to show its items: the item registers, and the XEmbed icon stays.
    const watcher = track(await startSniWatcher(bus, { host: false }));
    const app = track(await launchApp(xvfb, { bus }));
    await watcher.registered();
    const icon = await findTrayIcon(xvfb);
    const cx = String(icon.x + Math.floor(icon.width / 2));
    const cy = String(icon.y + Math.floor(icon.height / 2));
    const xdotool = (...args) => x(xvfb.display, 'xdotool', args);

    await app.waitViewable(true, 30000);
    let mark = app.mark();
    await xdotool('mousemove', cx, cy, 'click', '1');
    await app.waitViewable(false);
    await xdotool('click', '1');
    await app.waitViewable(true);
    await app.waitForLine('Showing window', { stream: 'out', from: mark });
    assert.deepEqual(app.out().slice(-4), ['Tray Left Clicked', 'Hiding window', 'Tray Left Clicked', 'Showing window']);

    // Hidden, then Show from the menu (its first item).
    await app.closeWindow();
    await app.waitViewable(false);
    mark = app.mark();
    await xdotool('click', '3');
    await waitForMenu(xvfb);
    await xdotool('key', 'Down', 'Return');
    await app.waitViewable(true);
    // Quit, the last item: the keys pass over Resume, which cannot be chosen while nothing is paused.
    await xdotool('mousemove', cx, cy, 'click', '3');
    await waitForMenu(xvfb);
    await xdotool('key', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return');
    assert.deepEqual(await app.waitForExit(), { code: 0, signal: null });
    assert.deepEqual(outSince(app, mark), [], 'neither the right button nor the menu writes a line');
    assert.ok(!app.err().some((l) => NO_TRAY.test(l)), 'the XEmbed tray counts as a tray');
    assert.ok(!app.err().some((l) => /CRITICAL|WARNING/.test(l) && !TEST_SETUP_NOTICE.test(l)), app.err().join('\n'));
  });
});

// The pause items are the page's business: each reaches the page as the message `tray-menu` {id}, and the
// page's set_state decides whether Resume can be chosen (the pause items always can: a new one replaces the pause),
// in the exported menu as in the XEmbed one.
test('the pause items reach the page, and set_state decides Resume and the tooltip', { timeout: 90000 }, async () => {
  await withDesktop(async ({ xvfb, bus, track }) => {
    const watcher = track(await startSniWatcher(bus));
    const app = track(await launchApp(xvfb, { bus }));
    const service = await watcher.registered();
    const page = await app.connectInspector(30000);
    await page.evaluate(
      "(window.__heard = [], window.addEventListener('hoonk:backend', (e) => window.__heard.push(e.detail)), true)",
    );
    const ids = await menuIds(bus, service);
    // Three groups, as a host draws them: Show | the pause items and Resume | Quit.
    assert.deepEqual(await menuLayout(bus, service), [
      'Show', '---', 'Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow', 'Resume', '---', 'Quit',
    ]);
    const notPaused = { Show: true, 'Pause for 30 minutes': true, 'Pause for 1 hour': true, 'Pause until tomorrow': true, Resume: false, Quit: true };
    assert.deepEqual(await menuEnabled(bus, service), notPaused);

    const mark = app.mark();
    for (const label of ['Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow'])
      await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.Event', ids[label], 'clicked', '<0>', '0');
    const heard = await waitFor(
      async () => {
        const all = await page.evaluate('window.__heard');
        return all.filter((m) => m.name === 'tray-menu').length >= 3 ? all : null;
      },
      { what: 'three tray-menu messages in the page' },
    );
    assert.deepEqual(
      heard.filter((m) => m.name === 'tray-menu').map((m) => m.payload).slice(0, 3),
      [{ id: 'pause-30m' }, { id: 'pause-1h' }, { id: 'pause-tomorrow' }],
    );

    assert.deepEqual(await page.invoke('set_state', { state: 'paused', threshold: 180, until: Date.now() + 1800000 }), { value: null });
    await waitFor(async () => (await menuEnabled(bus, service)).Resume, { what: 'Resume to be enabled' });
    assert.deepEqual(await menuEnabled(bus, service), { ...notPaused, Resume: true });
    await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.Event', ids.Resume, 'clicked', '<0>', '0');
    await waitFor(
      async () => (await page.evaluate('window.__heard')).some((m) => m.name === 'tray-menu' && m.payload.id === 'resume'),
      { what: 'the resume message' },
    );
    // The tooltip says the state the page gave, worded by the back end.
    const tooltip = () =>
      bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'ToolTip');
    assert.deepEqual(await page.invoke('set_state', { state: 'paused', threshold: 180, until: null }), { value: null });
    assert.match(await tooltip(), /'Hoonk', 'Paused'\)/);
    assert.deepEqual(await page.invoke('set_state', { state: 'watching', threshold: 180, repeat: true }), { value: null });
    assert.match(await tooltip(), /'Hoonk', 'Watching'\)/);
    await waitFor(async () => !(await menuEnabled(bus, service)).Resume, { what: 'Resume to be disabled' });
    assert.deepEqual(await menuEnabled(bus, service), notPaused);
    assert.deepEqual(outSince(app, mark), [], 'the pause items write nothing');
  });
});
