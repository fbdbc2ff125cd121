// A change that cannot be saved, on the real app: the settings file comes from a later version, which this one
// must not overwrite, so every save fails. The settings panel says what was not saved and why, and the change
// still works for the run: "Quiet while full screen" turned off over a full-screen film gives the plain idle time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, startFilm, tempDir, waitFor, sleep, button, ARTIFACTS } from './harness.mjs';

const STARTS = 'Present without input: a full-screen window has focus (X11)';

let xvfb;
let app;
let film;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await film?.stop();
  await app?.stop();
  await xvfb?.stop();
});

const quietSwitch = `[...document.querySelectorAll('[role=switch]')].find((s) => s.textContent.startsWith('Quiet while full screen'))`;
const notice = "[...document.querySelectorAll('[role=alert]')].map((a) => a.textContent).join(' | ')";

test('a save that fails shows in the panel, and the quiet switch still works for the run', { timeout: 120000 }, async () => {
  const config = tempDir('hoonk-config-');
  mkdirSync(join(config, 'hoonk'));
  writeFileSync(join(config, 'hoonk', 'settings.json'), '{"version": 99, "quietWhileFullScreen": true}\n');
  app = await launchApp(xvfb, { env: { XDG_CONFIG_HOME: config } });
  await app.waitViewable(true, 30000);
  const page = await app.connectInspector();
  await sleep(500);

  const mark = app.mark();
  film = await startFilm(xvfb);
  await app.waitForLine(STARTS, { from: mark });
  assert.equal((await page.invoke('get_idle_time')).value, 0, 'present while the film is full screen');

  await app.click(button(/^settings$/i));
  await waitFor(() => page.evaluate("document.body.innerText.includes('Sounds Gallery')"), { what: 'the settings' });
  await sleep(700);
  await page.evaluate(`${quietSwitch}.scrollIntoView({ block: 'center' })`);
  await sleep(300);
  await app.click(quietSwitch);
  const said = await waitFor(async () => (await page.evaluate(notice)).match(/Not saved: Quiet while full screen — .+/)?.[0], {
    timeout: 10000,
    what: 'the notice of the failed save',
  });
  console.log(`notice: ${said}`);
  await page.evaluate("document.querySelector('.glass-panel').scrollTo(0, 0)");
  await sleep(500);
  await app.screenshot(join(ARTIFACTS, 'settings-save-failed-real-app.png'));

  // The back end took the switch for this run although it could not keep it: the film no longer holds the
  // idle time at 0 (the click on the switch was the last input).
  await sleep(2500);
  assert.ok((await page.invoke('get_idle_time')).value >= 2, 'the plain idle time over the film');
  assert.equal(await page.evaluate(`${quietSwitch}.getAttribute('aria-checked')`), 'false');
});
