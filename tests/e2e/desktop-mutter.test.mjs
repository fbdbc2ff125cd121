// GNOME's compositor, the real one (Mutter, headless, Wayland only): Hoonk reads its IdleMonitor, stays quiet
// while the user works, sounds on time, and never greets a user who comes back just before the threshold. Then
// Mutter as the window manager of a desktop without a tray (XWayland): closing the window minimizes it, and
// once a tray host comes, hides it.
// e2e: runs alone (the alarm's lateness is held to 1.6 s, and a return 0.5 s before the threshold must stay silent)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sleep, startSniWatcher, launchApp, x, waitFor } from './harness.mjs';
import { alarmsSince, startMutter, unavailable } from './desktops.mjs';
import { alarmAfter, idleSourceLine, startHoonk, workFor25Seconds, THRESHOLD_S } from './desktop-idle.mjs';

const skip = unavailable('mutter');
let mutter;
let app;
let lastInput;
before(async () => {
  if (skip) return;
  mutter = await startMutter();
  app = await startHoonk(mutter);
}, { timeout: 90000 });
after(async () => {
  await app?.stop();
  await mutter?.stop();
});

test('the start-up line names the Mutter IdleMonitor and what presence is watched, full-screen windows not seen', { skip: skip || false, timeout: 30000 }, () => {
  // No GNOME session manager runs beside a bare Mutter: the inhibitor watch says what it watches and waits for
  // it without a complaint. Mutter shows no application the windows of others: the line says full-screen windows
  // are not seen, naming the compositor.
  assert.equal(
    idleSourceLine(app),
    'Idle time source: GNOME Mutter IdleMonitor (D-Bus); present without input while: full-screen windows are ' +
      'not seen on mutter (it shows no application the windows of others; idle inhibitors count), ' +
      'an application inhibits idle (GNOME session manager, KDE power management), the screen is locked (logind, GNOME screen saver, ' +
      'freedesktop screen saver), an application records from a microphone (sound server), ' +
      'Do Not Disturb (GNOME, KDE Plasma, XFCE)',
  );
  const complaints = app.err().filter((l) => /inhibit|SessionManager|idle/i.test(l));
  assert.deepEqual(complaints, []);
});

test('no alarm while input comes every 2 s for 25 s', { skip: skip || false, timeout: 60000 }, async () => {
  lastInput = await workFor25Seconds(app, mutter);
});

// The fault of a source that serves Mutter's last answer plus its age: input between an answer and the next
// query went unseen for up to a second, and a return in the last second before the threshold sounded the alarm.
test('a return after 9.5 s of idleness never sounds the alarm (10 times)', { skip: skip || false, timeout: 150000 }, async () => {
  const mark = app.mark();
  const returns = [];
  for (let i = 0; i < 10; i++) {
    await sleep(lastInput + (THRESHOLD_S - 0.5) * 1000 - Date.now());
    lastInput = await mutter.input();
    returns.push(lastInput);
  }
  // An alarm for the last return would come within a second of it.
  await sleep(lastInput + 1500 - Date.now());
  const alarms = alarmsSince(app, mark).map((l) => {
    const back = returns.findLast((r) => r <= l.at);
    return `${((l.at - back) / 1000).toFixed(2)} s after a return`;
  });
  assert.deepEqual(alarms, [], 'alarms');
});

test('the alarm 10–11.6 s after the last input', { skip: skip || false, timeout: 30000 }, async () => {
  const delay = await alarmAfter(app, lastInput, app.mark());
  console.log(`Mutter: alarm ${delay.toFixed(2)} s after the last input`);
});

test('without a tray, closing minimizes; with a tray host, it hides', { skip: skip || false, timeout: 90000 }, async () => {
  const gnome = await startMutter({ x11: true });
  // The X tools of the harness take the environment of this process.
  const xauthority = process.env.XAUTHORITY;
  process.env.XAUTHORITY = gnome.xauthority;
  const xwayland = { display: gnome.x11Display, env: { DISPLAY: gnome.x11Display } };
  const hoonk = await launchApp(xwayland, {
    bus: gnome.bus,
    env: { GDK_BACKEND: 'x11', XDG_RUNTIME_DIR: gnome.runtime },
  });
  let watcher;
  try {
    await hoonk.waitViewable(true, 30000);
    await hoonk.waitForLine(/no system tray found/, { stream: 'err', timeout: 30000 });
    const wmState = async () => {
      const id = await hoonk.windowId();
      const state = await x(gnome.x11Display, 'xprop', ['-id', id, 'WM_STATE', '_NET_WM_STATE']);
      return {
        iconic: /window state: Iconic/.test(state),
        withdrawn: !/window state:/.test(state) || /window state: Withdrawn/.test(state),
        hidden: /_NET_WM_STATE_HIDDEN/.test(state),
      };
    };

    let mark = hoonk.mark();
    await hoonk.closeWindow();
    await hoonk.waitForLine('Close Requested - Minimizing (no tray to return from)', { from: mark });
    // Mutter, the window manager, minimized it: still in the window list, still the app's one window.
    await waitFor(async () => (await wmState()).iconic, { what: 'Mutter to minimize the window' });
    assert.equal((await wmState()).hidden, true);

    // A tray host comes: the item is shown, and from then on closing hides.
    watcher = await startSniWatcher(gnome.bus, { host: false });
    const service = await watcher.registered(30000);
    await watcher.ask('host');
    await gnome.bus.call(service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await waitFor(async () => !(await wmState()).iconic && (await hoonk.windowInfo()).viewable, {
      what: 'the window back',
    });
    mark = hoonk.mark();
    await hoonk.closeWindow();
    await hoonk.waitForLine('Close Requested - Hiding', { from: mark });
    await hoonk.waitViewable(false);

    // The host goes: closing minimizes again.
    await watcher.ask('no-host');
    await gnome.bus.call(service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await hoonk.waitViewable(true);
    mark = hoonk.mark();
    await hoonk.closeWindow();
    await hoonk.waitForLine('Close Requested - Minimizing (no tray to return from)', { from: mark });
    await waitFor(async () => (await wmState()).iconic, { what: 'Mutter to minimize the window again' });
    assert.equal(hoonk.exited, null, 'Hoonk runs on');
  } finally {
    await watcher?.stop();
    await hoonk.stop();
    await gnome.stop();
    if (xauthority === undefined) delete process.env.XAUTHORITY;
    else process.env.XAUTHORITY = xauthority;
  }
});
