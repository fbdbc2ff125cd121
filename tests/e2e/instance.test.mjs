// One Hoonk per session, on the real app: a second start on the same session bus hands over to the first and
// ends with status 0 before making a window, or with a failure when the first does not answer; --minimized keeps the window in the tray while the alarm sounds;
// without a session bus the app runs on its own and says so once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, startBus, startSniWatcher, launchApp, tempDir, sleep, waitFor, x } from './harness.mjs';

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

// Whether a window titled Hoonk is on screen now; a window that was never shown is not even realised.
const hoonkShown = async () =>
  (await x(xvfb.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Hoonk$']).catch(() => '')).trim() !== '';

// Under a loaded machine the first frame can take a while: wait for the page before the window.
async function started(app, { shown = true } = {}) {
  const page = await app.connectInspector(30000);
  await waitFor(() => page.evaluate("/current status/i.test(document.body.innerText)"), {
    timeout: 30000,
    what: 'the status panel',
  });
  if (shown) await app.waitViewable(true, 30000);
  return page;
}

test('a second start hands over to the first, which shows its window, and ends with status 0', { timeout: 90000 }, async () => {
  const bus = await startBus();
  const first = await launchApp(xvfb, { bus });
  try {
    const page = await started(first);
    await first.closeWindow();
    await first.waitViewable(false);

    // A quiet second start (what the login entry runs) changes nothing visible.
    const quiet = await launchApp(xvfb, { bus, args: ['--minimized'] });
    assert.deepEqual(await quiet.waitForExit(20000), { code: 0, signal: null });
    assert.deepEqual(quiet.out(), ['Hoonk is already running']);
    await sleep(1000);
    assert.equal((await first.windowInfo()).viewable, false);

    const mark = first.mark();
    const second = await launchApp(xvfb, { bus });
    assert.deepEqual(await second.waitForExit(20000), { code: 0, signal: null });
    assert.deepEqual(second.out(), ['Hoonk is already running: showed its window']);
    assert.deepEqual(second.err().filter((line) => !/CRITICAL|disk/i.test(line)), []);
    await first.waitForLine('Another start handed over: showing the window', { from: mark });
    await first.waitViewable(true);
    assert.equal(first.exited, null, 'the first runs on');
    // The one instance keeps its page: the same document, never reloaded.
    assert.equal(await page.evaluate('performance.navigation.type'), 0);
    assert.equal(await page.evaluate("/current status/i.test(document.body.innerText)"), true);
  } finally {
    await first.stop();
    await bus.stop();
  }
});

// The first Hoonk busy (here: stopped, so it holds the name and answers nothing) must not cost the user a second
// tray, a second alarm and a second writer of the settings.
test('a second start whose handover goes unanswered ends with a failure instead of starting', { timeout: 90000 }, async () => {
  const bus = await startBus();
  const first = await launchApp(xvfb, { bus });
  try {
    await started(first);
    first.proc.kill('SIGSTOP');
    const second = await launchApp(xvfb, { bus });
    const exit = await second.waitForExit(30000);
    assert.notEqual(exit.code, 0, 'a failure status');
    assert.deepEqual(second.out(), []);
    assert.deepEqual(
      second.err().filter((line) => !/CRITICAL|disk/i.test(line)),
      ['Hoonk is already running but did not answer; not starting a second one'],
    );
  } finally {
    first.proc.kill('SIGCONT');
    await first.stop();
    await bus.stop();
  }
});

test('--minimized never maps the window, the alarm still sounds, and the tray icon shows it', { timeout: 90000 }, async () => {
  const config = tempDir('hoonk-config-');
  mkdirSync(join(config, 'hoonk'));
  writeFileSync(
    join(config, 'hoonk', 'settings.json'),
    JSON.stringify({ version: 1, idleThreshold: 4, isRepeatEnabled: true }),
  );
  const bus = await startBus();
  const tray = await startSniWatcher(bus);
  const app = await launchApp(xvfb, { bus, args: ['--minimized'], env: { XDG_CONFIG_HOME: config } });
  try {
    let shownOnce = false;
    let watching = true;
    const watcher = (async () => {
      while (watching) {
        shownOnce ||= await hoonkShown();
        await sleep(50);
      }
    })();
    await started(app, { shown: false });
    const mark = app.mark();
    await app.touch();
    await app.waitForLine('Audio starting... 🔈', { timeout: 15000, from: mark });
    await sleep(1000);
    watching = false;
    await watcher;
    assert.equal(shownOnce, false, 'the window stayed in the tray');
    assert.ok(app.out().includes('Request to play sound: hoooonk.mp3'));

    // A left click on the tray icon (a host's Activate) shows the window as usual.
    const service = await tray.registered();
    await bus.call(service, '/StatusNotifierItem', 'org.kde.StatusNotifierItem.Activate', '0', '0');
    await app.waitForLine('Showing window', { stream: 'out', from: mark });
    await app.waitViewable(true);
  } finally {
    await app.stop();
    await tray.stop();
    await bus.stop();
  }
});

test('without a session bus the app runs on its own and says so once', { timeout: 60000 }, async () => {
  const app = await launchApp(xvfb, { bus: false });
  try {
    await started(app);
    const said = app.err().filter((line) => /^No session bus/.test(line));
    assert.equal(said.length, 1, app.err().join('\n'));
    assert.match(said[0], /a second start cannot find this one/);
  } finally {
    await app.stop();
  }
});
