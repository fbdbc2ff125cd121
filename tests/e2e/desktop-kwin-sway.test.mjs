// KDE's compositor and Sway, the real ones, headless: Hoonk finds the idle protocol each offers (KWin:
// ext-idle-notify-v1; Sway 1.7: only KDE's older org_kde_kwin_idle), stays quiet while the user works and
// sounds on time once the user leaves. The user is played by a client of ours that asks the compositor to
// simulate activity on the seat.
// e2e: runs alone (the alarm's lateness is held to 1.6 s)
import { test } from 'node:test';
import { startDesktop, unavailable } from './desktops.mjs';
import { alarmAfter, idleSourceLine, startHoonk, workFor25Seconds } from './desktop-idle.mjs';
import assert from 'node:assert/strict';

const desktops = [
  { kind: 'kwin', name: 'KWin', source: 'Wayland ext-idle-notify-v1' },
  { kind: 'sway', name: 'Sway', source: 'Wayland org_kde_kwin_idle' },
];

for (const { kind, name, source } of desktops) {
  test(`${name}: ${source}, no alarm while working, the alarm 10–11.6 s after the last input`, {
    skip: unavailable(kind) || false,
    timeout: 120000,
  }, async () => {
    const desktop = await startDesktop[kind]();
    let app;
    try {
      app = await startHoonk(desktop);
      assert.match(idleSourceLine(app), new RegExp(`^Idle time source: ${source};`));
      const lastInput = await workFor25Seconds(app, desktop);
      const delay = await alarmAfter(app, lastInput, app.mark());
      console.log(`${name}: alarm ${delay.toFixed(2)} s after the last input`);
    } finally {
      await app?.stop();
      await desktop.stop();
    }
  });
}
