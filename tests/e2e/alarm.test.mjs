// The product's job end to end: a 10 s threshold chosen in the settings panel, the machine left alone, and the
// alarm sounding on time at every multiple while the window is closed to the tray, until the user comes back.
// e2e: runs alone (the alarm's lateness is held to 1.6 s)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startXvfb, launchApp, x, sleep, button, waitFor, ARTIFACTS, PAGE_TEXT } from './harness.mjs';

let xvfb;
let app;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { trayHost: true });
  await app.waitViewable(true, 15000);
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
});

const alarmsSince = (mark) =>
  app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈');

test('a 10 s threshold sounds at 10 s and 20 s while hidden, and stops once the user is back', { timeout: 120000 }, async () => {
  await app.click(button(/^settings$/i));
  await app.waitForText('Sounds Gallery');
  await app.atRest();
  await app.screenshot(join(ARTIFACTS, 'settings.png'));
  await app.click(button(/^10 seconds$/));
  await app.waitForElement(`${button(/^10 seconds$/)}?.getAttribute('aria-pressed') === 'true' ? document.body : null`);
  await app.click(button(/^save changes$/i));
  await app.waitForElement(button(/^settings$/i));
  // The last input: the pointer is still from here on. Closing the window sends no input.
  await x(xvfb.display, 'xdotool', ['mousemove', '1000', '700']);
  const lastInput = Date.now();
  const mark = app.mark();
  await app.closeWindow();
  await app.waitViewable(false);

  await waitFor(() => alarmsSince(mark).length >= 2, { timeout: 30000, interval: 200, what: 'two alarms' });
  const [first, second] = alarmsSince(mark).map((l) => (l.at - lastInput) / 1000);
  console.log(`alarms at ${first.toFixed(2)} s and ${second.toFixed(2)} s after the last input`);
  assert.ok(first >= 9.5 && first <= 11.6, `first alarm at ${first} s`);
  assert.ok(second >= 19.5 && second <= 21.6, `second alarm at ${second} s`);
  // Each alarm opens the device afresh, which starts the disk driver's file over; the sound reaches it a
  // buffer or two after the line.
  const sound = await waitFor(() => (app.audio().peak > 5000 ? app.audio() : null), {
    timeout: 3000,
    interval: 50,
    what: "the alarm in the disk output",
  });
  assert.ok(sound.peak > 5000, `the alarm is audible in the output (peak ${sound.peak})`);
  assert.ok(
    app.lines.slice(mark).some((l) => l.stream === 'out' && l.text === 'Request to play sound: hoooonk.mp3'),
    'the default sound',
  );

  // The user comes back and keeps working: no alarm over a stretch that passes the next two multiples of
  // the threshold counted from the last input before (30 s and 40 s), so a count that never went back to zero
  // would sound in it.
  const back = app.mark();
  const workUntil = lastInput + 42000;
  for (let step = 0; Date.now() < workUntil; step++) {
    await x(xvfb.display, 'xdotool', ['mousemove', String(200 + (step % 2) * 20), '200']);
    await sleep(2000);
  }
  assert.equal(alarmsSince(back).length, 0, 'no alarm while the user is active');

  // A page nobody sees renders nothing; shown again, it shows what was counted meanwhile.
  const page = app.inspector;
  assert.deepEqual(await page.invoke('show_main_window'), { value: null });
  await app.waitViewable(true);
  const text = await page.evaluate(PAGE_TEXT);
  assert.match(text, /Nags\s*2/i);
  assert.match(text, /Focus\s*\d+s/i);
  await app.atRest();
  await app.screenshot(join(ARTIFACTS, 'status-after-alarms.png'));
});
