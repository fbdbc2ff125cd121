// Importing a sound as a user does: the settings' import area opens the real file chooser, the chosen file joins
// the gallery and its preview sounds; a cancelled chooser changes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, tempDir, x, waitFor, sleep, button, focusWindowByTitle, ROOT } from './harness.mjs';

let xvfb;
let app;
let page;
let files;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb);
  await app.waitViewable(true, 30000);
  page = await app.connectInspector();
  files = tempDir('hoonk-import-');
  copyFileSync(join(ROOT, 'public/music/uoooo.mp3'), join(files, 'Ding Song.mp3'));
  await sleep(500);
  await app.click(button(/^settings$/i));
  await waitFor(() => page.evaluate("document.body.innerText.includes('Sounds Gallery')"), { what: 'the settings' });
  await sleep(700);
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

const IMPORT_AREA = button(/click to upload/i);
const rowNames = () =>
  page.evaluate("[...document.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') || '').filter((n) => /^(Play|Stop) /.test(n))");

test('a cancelled chooser leaves the gallery as it was', { timeout: 60000 }, async () => {
  const before = await rowNames();
  await app.click(IMPORT_AREA);
  await focusWindowByTitle(xvfb.display, 'Open File');
  await x(xvfb.display, 'xdotool', ['key', 'Escape']);
  await sleep(800);
  assert.deepEqual(await rowNames(), before);
});

test('a chosen file joins the gallery and its preview sounds', { timeout: 60000 }, async () => {
  const path = join(files, 'Ding Song.mp3');
  await app.click(IMPORT_AREA);
  await focusWindowByTitle(xvfb.display, 'Open File');
  await x(xvfb.display, 'xdotool', ['key', 'ctrl+l']);
  await x(xvfb.display, 'xdotool', ['type', '--delay', '20', path]);
  await sleep(300);
  await x(xvfb.display, 'xdotool', ['key', 'Return']);
  await waitFor(async () => (await rowNames()).includes('Play Ding Song.mp3'), { what: 'the imported entry' });
  assert.match(await page.evaluate('document.body.innerText'), /Ding Song\.mp3\s*Imported sound/i);

  const mark = app.mark();
  await app.click(button(/^Play Ding Song\.mp3$/));
  await app.waitForLine(`Told to Play: "${path}"`, { from: mark });
  await app.waitForLine('Audio starting... 🔈', { from: mark });
  await sleep(1200);
  assert.ok(app.audio().peak > 5000, 'the imported sound is heard');
  assert.ok((await rowNames()).includes('Stop Ding Song.mp3'), 'its button turns to stop');
});
