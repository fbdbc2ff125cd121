// The real app's life from outside: it ends on SIGTERM and SIGINT like Quit, its page's process runs in
// WebKit's sandbox, and a page process that keeps dying is reloaded a few times, then given up with a notice.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, waitFor, ARTIFACTS } from './harness.mjs';

const xvfb = await startXvfb();
after(() => xvfb.stop());

// Every process under `pid`, however deep (under bubblewrap the web process is a grandchild or deeper).
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) for (const child of children.get(queue.shift()) ?? []) found.push(child), queue.push(child);
  return found;
}

const cmdline = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  } catch {
    return [];
  }
};
const webProcesses = (app) =>
  descendants(app.proc.pid).filter((pid) => (cmdline(pid)[0] ?? '').endsWith('WebKitWebProcess'));

test('SIGTERM and SIGINT end the app with status 0 like Quit, also while a sound plays', async () => {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    for (const sounding of [false, true]) {
      const what = `${signal}${sounding ? ' while a sound plays' : ''}`;
      const app = await launchApp(xvfb);
      try {
        await app.waitViewable(true, 15000);
        if (sounding) {
          const page = await app.connectInspector();
          const mark = app.mark();
          await page.invoke('play_sound', {});
          await app.waitForLine('Audio starting... 🔈', { from: mark });
        }
        const sent = Date.now();
        app.proc.kill(signal);
        const exit = await app.waitForExit(3000).catch(() => null);
        assert.deepEqual(exit, { code: 0, signal: null }, `${what}: ended with status 0 within 3 s`);
        console.log(`${what}: ended after ${Date.now() - sent} ms`);
      } finally {
        await app.stop();
      }
    }
  }
});

// At logout the X server and the session bus go away around the session's SIGTERM, in any order; each way
// ends as a SIGTERM does, with status 0.
test('at logout, with the X server and the session bus going away around the SIGTERM, the app ends with status 0', async () => {
  const results = [];
  for (const order of ['x,term', 'bus,term', 'x+bus,term', 'bus,x', 'term,x+bus']) {
    const display = await startXvfb();
    const app = await launchApp(display, { trayHost: true });
    try {
      await app.waitViewable(true, 15000);
      for (const step of order.split(',')) {
        if (step === 'x') await display.stop();
        else if (step === 'bus') await app.bus.stop();
        else if (step === 'x+bus') await Promise.all([display.stop(), app.bus.stop()]);
        else app.proc.kill('SIGTERM');
      }
      const exit = await app.waitForExit(10000).catch(() => null);
      results.push(`${order}: ${JSON.stringify(exit)}`);
    } finally {
      await app.stop();
      await display.stop();
    }
  }
  assert.deepEqual(results, [
    'x,term: {"code":0,"signal":null}',
    'bus,term: {"code":0,"signal":null}',
    'x+bus,term: {"code":0,"signal":null}',
    'bus,x: {"code":0,"signal":null}',
    'term,x+bus: {"code":0,"signal":null}',
  ]);
});

// From SSH or a text console there is no display: one line says so and the start fails, every time, with its
// threads (settings writer, history, sound) ended before the exit handlers run, not crashing under them.
test('a start without a display says so and exits 1, twenty times (ten with a session bus, ten without)', async () => {
  const noDisplay = { env: {} };
  const failures = [];
  for (const bus of [undefined, false]) {
    for (let i = 0; i < 10; i++) {
      const app = await launchApp(noDisplay, { bus, env: { DISPLAY: null, WAYLAND_DISPLAY: null } });
      try {
        const exit = await app.waitForExit(20000).catch(() => null);
        const said = app.err().includes('Hoonk: error while running the application: cannot open the display (is DISPLAY set?)');
        if (exit?.code !== 1 || exit.signal !== null || !said)
          failures.push(`${bus === false ? 'no bus' : 'bus'} #${i + 1}: ${JSON.stringify(exit)}, said: ${app.err().join(' | ')}`);
      } finally {
        await app.stop();
      }
    }
  }
  assert.deepEqual(failures, []);
});

test("the page's process runs in WebKit's sandbox, in a mount namespace of its own", async () => {
  const app = await launchApp(xvfb);
  try {
    await app.waitViewable(true, 15000);
    const [web] = await waitFor(() => (webProcesses(app).length ? webProcesses(app) : null), {
      what: 'the web process',
    });
    const mnt = (pid) => readlinkSync(`/proc/${pid}/ns/mnt`);
    assert.notEqual(mnt(web), mnt(app.proc.pid), `sandboxed; the app said: ${app.err().join(' | ')}`);
    assert.ok(!app.err().some((l) => /without WebKit's sandbox/.test(l)), app.err().join('\n'));
    // And the page works in it: the bridge answers.
    const page = await app.connectInspector();
    assert.deepEqual(await page.invoke('show_main_window'), { value: null });
  } finally {
    await app.stop();
  }
});

test("a page process that keeps dying is reloaded three times a minute, then given up with a notice", async () => {
  const app = await launchApp(xvfb);
  try {
    await app.waitViewable(true, 15000);
    const killed = new Set();
    const killWebProcess = async () => {
      const [web] = await waitFor(
        () => {
          const fresh = webProcesses(app).filter((pid) => !killed.has(pid));
          return fresh.length ? fresh : null;
        },
        { timeout: 15000, what: 'a new web process' },
      );
      killed.add(web);
      process.kill(web, 'SIGKILL');
    };
    for (let i = 1; i <= 3; i++) {
      const mark = app.mark();
      await killWebProcess();
      await app.waitForLine("The page's process ended (crashed); reloading the page", { stream: 'err', from: mark });
      // The reload brings the page back and its bridge works.
      app.inspector?.close();
      app.inspector = null;
      const page = await app.connectInspector(15000);
      assert.equal(await page.evaluate('location.href'), 'hoonk://localhost/index.html', `reload ${i}`);
      assert.deepEqual(await page.invoke('show_main_window'), { value: null }, `reload ${i}`);
    }
    const mark = app.mark();
    await killWebProcess();
    await app.waitForLine(/^The page's process ended \(crashed\) 4 times within 60 s; not reloading it again/, {
      stream: 'err',
      from: mark,
    });
    // The window shows itself with a page saying so (the inspector does not list a page loaded from a string:
    // look at the screenshot).
    await app.waitViewable(true);
    await new Promise((r) => setTimeout(r, 1500));
    await app.screenshot(join(ARTIFACTS, 'page-lost.png'));
    // Given up means given up: one more death is not followed by a reload.
    const quiet = app.mark();
    await killWebProcess();
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(app.err().slice(quiet).filter((l) => /page's process/.test(l)), []);
    assert.equal(app.exited, null, 'the app keeps running');
  } finally {
    await app.stop();
  }
});
