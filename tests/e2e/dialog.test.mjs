// The dialog service in the real app: the page's sound import opens GTK's file chooser, modal to the window,
// and gets the chosen file's absolute path, or null when the chooser is cancelled; message boxes answer with
// the button pressed. The event loop runs on while a dialog is open.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, tempDir, x, waitFor, sleep, focusWindowByTitle } from './harness.mjs';

// Exactly what the page passes for its sound import.
const IMPORT_OPTIONS = { options: { multiple: false, filters: [{ name: 'Audio', extensions: ['mp3', 'wav', 'm4a'] }] } };

let xvfb;
let app;
let inspector;
let files;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb);
  await app.waitViewable(true, 30000);
  inspector = await app.connectInspector();
  files = tempDir('hoonk-dialog-');
  mkdirSync(join(files, 'Music'));
  writeFileSync(join(files, 'Music', 'Ding Song.mp3'), 'not really audio');
  writeFileSync(join(files, 'Music', 'notes.txt'), 'text');
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

const xdotool = (...args) => x(xvfb.display, 'xdotool', args);

// Starts a call without waiting for it; reply() polls until it is answered: { value } or { rejected }.
async function startCall(cmd, args) {
  const key = `__call_${Math.random().toString(36).slice(2)}`;
  await inspector.evaluate(
    `(window.webkit.messageHandlers.invoke.postMessage(${JSON.stringify({ cmd, args })})
       .then((value) => (window.${key} = { value }), (e) => (window.${key} = { rejected: String(e.message) })), 0)`,
  );
  return {
    reply: () => waitFor(() => inspector.evaluate(`window.${key} ?? null`), { what: `the reply of ${cmd}` }),
  };
}

const focusDialog = (title) => focusWindowByTitle(xvfb.display, title);

test('the import chooser is modal to the window and replies with the typed file’s absolute path', { timeout: 60000 }, async () => {
  const call = await startCall('plugin:dialog|open', IMPORT_OPTIONS);
  const dialog = await focusDialog('Open File');
  const main = await app.windowId();
  const transient = await x(xvfb.display, 'xprop', ['-id', dialog, 'WM_TRANSIENT_FOR']);
  assert.equal(Number(transient.match(/window id # (0x[0-9a-f]+)/)[1]), Number(main), 'transient for the window');

  // The loop is not blocked while the chooser is open: other calls are answered.
  assert.deepEqual(await inspector.invoke('plugin:app|version'), { value: '0.1.0' });

  const path = join(files, 'Music', 'Ding Song.mp3');
  await xdotool('key', 'ctrl+l');
  await xdotool('type', '--delay', '20', path);
  await sleep(300);
  await xdotool('key', 'Return');
  const reply = await call.reply();
  assert.deepEqual(reply, { value: path });
});

test('cancelling the chooser replies null', { timeout: 60000 }, async () => {
  const call = await startCall('plugin:dialog|open', IMPORT_OPTIONS);
  await focusDialog('Open File');
  await xdotool('key', 'Escape');
  const reply = await call.reply();
  assert.deepEqual(reply, { value: null });
});

test('ask and confirm answer with the button pressed; message answers null', { timeout: 120000 }, async () => {
  const cases = [
    ['plugin:dialog|ask', 'Return', true],
    ['plugin:dialog|ask', 'Escape', false],
    ['plugin:dialog|confirm', 'Return', true],
    ['plugin:dialog|confirm', 'Escape', false],
    ['plugin:dialog|message', 'Return', null],
  ];
  for (const [cmd, key, expected] of cases) {
    const call = await startCall(cmd, { message: 'Back to work?', title: 'Hoonk asks' });
    await focusDialog('Hoonk asks');
    await xdotool('key', key);
    const reply = await call.reply();
    assert.deepEqual(reply, { value: expected }, `${cmd} with ${key}`);
  }
});
