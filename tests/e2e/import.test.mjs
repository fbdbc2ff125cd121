// Importing a sound as a user does: the settings' import area opens the real file chooser, the chosen file joins
// the gallery and its preview sounds; a cancelled chooser changes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, tempDir, x, waitFor, sleep, button, focusWindowByTitle, ROOT, ARTIFACTS } from './harness.mjs';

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
  await app.click(button(/^settings$/i));
  await app.waitForText('Sounds Gallery');
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

const IMPORT_AREA = button(/click to upload/i);
const rowNames = () =>
  page.evaluate("[...document.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') || '').filter((n) => /^(Play|Stop) /.test(n))");

// The window's scroll bar takes room that a headless browser's does not, so this is checked here, in the real
// window: a word broken across lines has more than one box.
test('the default sound\'s name wraps between its words only', async () => {
  const words = await page.evaluate(`(() => {
    const text = [...document.querySelectorAll('li p')].find((p) => p.textContent === 'Hoonk (Default)').firstChild;
    return [...text.data.matchAll(/\\S+/g)].map((m) => {
      const range = document.createRange();
      range.setStart(text, m.index);
      range.setEnd(text, m.index + m[0].length);
      return [m[0], range.getClientRects().length];
    });
  })()`);
  assert.deepEqual(words, [['Hoonk', 1], ['(Default)', 1]]);
  await app.screenshot(join(ARTIFACTS, 'settings-gallery.png'));
});

test('a cancelled chooser leaves the gallery as it was', { timeout: 60000 }, async () => {
  const before = await rowNames();
  await app.click(IMPORT_AREA);
  await focusWindowByTitle(xvfb.display, 'Open File');
  await x(xvfb.display, 'xdotool', ['key', 'Escape']);
  await waitFor(
    async () => !(await x(xvfb.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Open File$']).catch(() => '')).trim(),
    { what: 'the chooser to close' },
  );
  await app.waitForText('Sounds Gallery');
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
  await waitFor(() => app.audio().peak > 5000, { timeout: 5000, interval: 50, what: 'the imported sound in the disk output' });
  assert.ok((await rowNames()).includes('Stop Ding Song.mp3'), 'its button turns to stop');
});
