// The real app starts hidden, serves its page from the compiled-in assets, is shown by the page, hides on close
// and keeps running; its bridge answers bad messages with errors and keeps working.
// e2e: runs alone (the gaps of a hidden page's timer are held under 1.6 s for two minutes)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { startXvfb, launchApp, x, sleep, waitFor, button, ARTIFACTS } from './harness.mjs';

let xvfb;
let app;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { trayHost: true });
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
});

test('starts hidden, then the page shows a fixed 350x500 window titled Hoonk', async () => {
  const id = await app.windowId();
  // The page asks for the window after its splash; until then it exists but is not mapped.
  await app.waitViewable(true, 15000);
  const shownAfter = Date.now() - app.started;
  const info = await app.windowInfo();
  assert.equal(info.id, id);
  assert.equal(info.width, 350);
  assert.equal(info.height, 500);
  assert.equal((await x(xvfb.display, 'xdotool', ['getwindowname', id])).trim(), 'Hoonk');
  // Not resizable: the size hints pin the minimum and the maximum to the same size.
  const hints = await x(xvfb.display, 'xprop', ['-id', id, 'WM_NORMAL_HINTS']);
  assert.match(hints, /minimum size: 350 by 500/);
  assert.match(hints, /maximum size: 350 by 500/);
  await app.connectInspector();
  await app.atRest(); // the first frames after mapping
  await app.screenshot(join(ARTIFACTS, 'window-shown.png'));
  assert.ok(shownAfter > 1000, `shown after the splash, not before (${shownAfter} ms)`);
});

// Title bars, task lists and Alt+Tab read _NET_WM_ICON and draw the size nearest theirs; WM_CLASS's class is
// what the desktop file names as StartupWMClass, its instance the desktop file's id.
test('the window carries its icon at several sizes and the class its desktop file names', async () => {
  const id = await app.windowId();
  const icon = await x(xvfb.display, 'xprop', ['-id', id, '-notype', '-f', '_NET_WM_ICON', '32c', ' = $0+', '_NET_WM_ICON'], {
    maxBuffer: 16 * 1024 * 1024,
  });
  // "_NET_WM_ICON = w, h, w*h pixels, w, h, ...": walk the list by its sizes.
  const values = icon.replace(/^[^=]*=/, '').split(',').map((v) => Number(v.trim()));
  const sizes = [];
  for (let at = 0; at + 1 < values.length; at += 2 + values[at] * values[at + 1]) sizes.push(`${values[at]}x${values[at + 1]}`);
  assert.ok(sizes.length > 1, `more than one size: ${sizes.join(' ')}`);
  for (const size of ['16x16', '32x32', '48x48', '64x64']) assert.ok(sizes.includes(size), `${size} among ${sizes.join(' ')}`);
  const wmClass = await x(xvfb.display, 'xprop', ['-id', id, 'WM_CLASS']);
  assert.match(wmClass, /= "io\.github\.hoonk\.Hoonk", "Hoonk"/);
});

test('the page comes from the built-in assets and its bridge survives bad messages', async () => {
  const inspector = await app.connectInspector();
  assert.equal(await inspector.evaluate('location.href'), 'hoonk://localhost/index.html');
  const bad = [
    ['42', /expected an object/],
    ['null', /expected an object/],
    ['"show_main_window"', /expected an object/],
    ['{}', /missing command name/],
    ['{ cmd: 7 }', /missing command name/],
    ["{ cmd: 'play_sound', args: [] }", /must be an object/],
    ["{ cmd: 'no_such_command', args: {} }", /^Command no_such_command not found$/],
    ["{ cmd: 'Show_Main_Window', args: {} }", /^Command Show_Main_Window not found$/],
    ["{ cmd: 'plugin:store|get', args: {} }", /^Command plugin:store\|get not allowed by ACL$/],
    ["{ cmd: 'x'.repeat(1 << 20), args: {} }", /not found$/],
    ['undefined', /expected an object/],
    ['(() => { const o = {}; let c = o; for (let i = 0; i < 5000; i++) { c.a = {}; c = c.a; } return { cmd: "nope", args: o }; })()', /not found$/],
  ];
  for (const [message, expected] of bad) {
    const result = await inspector.settle(`window.webkit.messageHandlers.invoke.postMessage(${message})`);
    assert.ok(result.rejected !== undefined, `${message.slice(0, 40)} is rejected`);
    assert.match(result.rejected, expected, message.slice(0, 40));
  }
  assert.deepEqual(await inspector.invoke('show_main_window'), { value: null });
});

test('the status panel pauses and resumes under the real pointer', async () => {
  const inspector = app.inspector ?? (await app.connectInspector());
  await app.click(button(/pause session/i));
  await waitFor(() => inspector.evaluate("document.body.innerText.includes('Timer inactive')"), { what: 'the paused look' });
  await app.atRest(); // the header's colour change
  await app.screenshot(join(ARTIFACTS, 'status-paused.png'));
  assert.match(await inspector.evaluate('document.body.innerText'), /System Paused[\s\S]*Monitoring Disabled/i);
  await app.click(button(/resume monitoring/i));
  await waitFor(() => inspector.evaluate("document.body.innerText.includes('Idle for')"), { what: 'the running look' });
});

test('closing the window hides it; the process and the page live on', async () => {
  await app.waitViewable(true, 15000);
  const inspector = app.inspector ?? (await app.connectInspector());
  await inspector.evaluate('(window.__marker = 41 + 1)');
  const mark = app.mark();
  await app.closeWindow();
  await app.waitForLine('Close Requested - Hiding', { stream: 'out', from: mark });
  await app.waitViewable(false);
  await sleep(300);
  assert.equal(app.exited, null, 'the process keeps running');
  assert.equal(await inspector.evaluate('window.__marker'), 42, 'the same page, not reloaded');
  assert.deepEqual(await inspector.invoke('show_main_window'), { value: null });
  await app.waitViewable(true);
});

test('a page timer keeps ticking once a second while the window is hidden', { timeout: 200000 }, async () => {
  const inspector = app.inspector ?? (await app.connectInspector());
  await app.closeWindow();
  await app.waitViewable(false);
  assert.equal(await inspector.evaluate('document.visibilityState'), 'hidden');
  await inspector.evaluate(
    '(window.__ticks = [], window.__timer = setInterval(() => window.__ticks.push(performance.now()), 1000), 0)',
  );
  const seconds = Number(process.env.HOONK_HIDDEN_TIMER_SECONDS ?? 120);
  await sleep(seconds * 1000 + 500);
  const ticks = await inspector.evaluate('(clearInterval(window.__timer), window.__ticks)');
  const gaps = ticks.slice(1).map((t, i) => t - ticks[i]);
  const worst = Math.max(...gaps);
  console.log(`hidden timer: ${ticks.length} ticks in ${seconds} s, worst gap ${worst.toFixed(0)} ms`);
  // Throttled, it would fire every 2000 ms: half as many ticks.
  assert.ok(ticks.length >= seconds - 3, `${ticks.length} ticks in ${seconds} s`);
  assert.ok(worst < 1600, `worst gap ${worst} ms`);
});
