// Hoonk's window on the real Sway, a tiling compositor that ignores requests to minimize: the window's app id
// is the installed desktop file's id (so bars and switchers find its name and icon), and closing it with no
// tray hides it, with one notification that says how to get it back; starting Hoonk again shows it and takes
// the notification away.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDesktop, unavailable, launchOnWayland } from './desktops.mjs';
import { startNotificationServer, waitFor } from './harness.mjs';

const APP_ID = 'io.github.hoonk.Hoonk';

// Sway's windows, as app_id and name.
async function windows(sway) {
  const tree = JSON.parse(await sway.swaymsg('-t', 'get_tree', '-r'));
  const found = [];
  const walk = (node) => {
    if (node.app_id !== undefined && node.app_id !== null) found.push({ appId: node.app_id, name: node.name });
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
  };
  walk(tree);
  return found;
}

test('Sway: the app id is the desktop file id; a close it cannot minimize hides the window with one notification', {
  skip: unavailable('sway') || false,
  timeout: 120000,
}, async () => {
  const sway = await startDesktop.sway();
  let app, again, server;
  try {
    server = await startNotificationServer(sway.bus);
    app = await launchOnWayland(sway, { idleThreshold: 600 });
    await app.connectInspector(30000);
    const [shown] = await waitFor(async () => {
      const found = (await windows(sway)).filter((w) => w.name === 'Hoonk');
      return found.length ? found : null;
    }, { timeout: 30000, what: "Hoonk's window on Sway" });
    assert.equal(shown.appId, APP_ID);

    await app.waitForLine(/no system tray found/, { stream: 'err', timeout: 40000 });
    const mark = app.mark();
    await sway.swaymsg(`[app_id="${APP_ID}"]`, 'kill');
    await app.waitForLine('Close Requested - Minimizing (no tray to return from)', { from: mark });
    await app.waitForLine('The desktop did not minimize the window - Hiding (start Hoonk again to show it)', {
      from: mark,
      timeout: 15000,
    });
    await waitFor(async () => (await windows(sway)).every((w) => w.appId !== APP_ID), { what: 'the window to go' });
    const notes = server.notified();
    assert.equal(notes.length, 1, 'one notification');
    assert.equal(notes[0].summary, 'Hoonk is still running');
    assert.equal(notes[0].body, 'Its window is hidden. Start Hoonk again to show it.');
    assert.equal(app.exited, null, 'Hoonk runs on');

    again = await launchOnWayland(sway, { idleThreshold: 600 });
    await again.waitForExit(30000);
    await waitFor(async () => (await windows(sway)).some((w) => w.appId === APP_ID), { what: 'the window back' });
    await waitFor(() => server.calls().find((c) => c.event === 'close' && c.id === notes[0].id), {
      what: 'the notification to go',
    });
  } finally {
    await again?.stop();
    await app?.stop();
    await server?.stop();
    await sway.stop();
  }
});
