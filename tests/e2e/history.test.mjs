// The history on the real app: what the page counted survives a quit and a SIGTERM and is read back by day,
// and the export writes its CSV through the desktop's real save dialog. Each run has its own data folder,
// reused across the restarts of one test. The page reports to the history itself; the test only produces the
// activity and reads back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync, openSync, writeSync, closeSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { startXvfb, launchApp, tempDir, x, waitFor, sleep, button, focusWindowByTitle } from './harness.mjs';

let xvfb;
const made = [];
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

function folders() {
  const data = tempDir('hoonk-data-');
  const config = tempDir('hoonk-config-');
  made.push(data, config);
  return { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config };
}

async function start(env) {
  const app = await launchApp(xvfb, { env });
  await app.waitViewable(true, 30000);
  const page = await app.connectInspector();
  return { app, page };
}

const offsetAt = (t) => -new Date(t).getTimezoneOffset();
const localDate = (t) => {
  const d = new Date(t);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const week = (today = Date.now()) => ({ from: localDate(today - 6 * 86400000), to: localDate(today), today: localDate(today) });

// The status panel's tile `label`, as the user reads it.
const tile = (page, label) =>
  page.evaluate(
    `document.querySelector(${JSON.stringify(`[role=group][aria-label="${label}"] p:not([aria-hidden])`)})?.textContent.trim()`,
  );
const focusSeconds = (text) => {
  const m = /^(\d+(?:\.\d)?)(s|m|h)$/.exec(text);
  assert.ok(m, `focus tile "${text}"`);
  return Number(m[1]) * { s: 1, m: 60, h: 3600 }[m[2]];
};

// Sends a batch without waiting for its reply, as a page going away does.
const sendAndForget = (page, entries) =>
  page.evaluate(
    `(window.webkit.messageHandlers.invoke.postMessage(${JSON.stringify({ cmd: 'record_history', args: { entries } })}), 0)`,
  );

// Quits the way the session does at logout (SIGTERM, the same path as the tray's Quit) and checks it ended well.
async function quit(app) {
  await app.stop();
  assert.deepEqual(app.exited, { code: 0, signal: null });
}

test('focus, an alarm and time away counted by the page survive a quit and a restart', { timeout: 180000 }, async () => {
  const env = folders();
  let { app, page } = await start(env);
  let shown;
  let away;
  try {
    await app.chooseThreshold('10s');
    // At the machine for a few seconds, then away until the alarm, then back.
    for (let i = 0; i < 8; i++) {
      await app.touch(900 + (i % 2) * 20, 600);
      await sleep(500);
    }
    const lastInput = await app.touch(950, 650);
    const mark = app.mark();
    await app.waitForLine('Audio starting... 🔈', { from: mark, timeout: 20000 });
    await sleep(1500);
    const back = await app.touch(900, 600);
    away = (back - lastInput) / 1000;
    await waitFor(async () => (await tile(page, 'Nags')) === '1', { what: 'one nag on the panel' });
    // A little more work after the return: these seconds are still the page's own when the process ends.
    for (let i = 0; i < 4; i++) {
      await sleep(500);
      await app.touch(900 + (i % 2) * 20, 620);
    }
    await sleep(1500);
    shown = { focus: focusSeconds(await tile(page, 'Focus')), nags: Number(await tile(page, 'Nags')) };
    assert.ok(shown.focus > 0, 'the panel counted focus');
  } finally {
    await quit(app);
  }

  ({ app, page } = await start(env));
  try {
    const { value } = await page.invoke('load_history_days', week());
    assert.equal(value.recording, true);
    assert.equal(value.streak, 1);
    const today = value.days[6];
    assert.equal(today.date, localDate(Date.now()));
    assert.equal(today.focusSeconds, shown.focus, 'focus time as the status panel showed it');
    assert.equal(today.nags, shown.nags);
    // Away runs from the last input to the return as the page's one-second reads saw them.
    assert.ok(Math.abs(today.awaySeconds - away) <= 2, `away ${today.awaySeconds} s, about ${away} s`);
    const day = (await page.invoke('load_history_day', { date: today.date })).value;
    assert.deepEqual(day.stretches.map((s) => s.state).filter((s, i, all) => s !== all[i - 1]), ['active', 'away', 'active']);
    assert.equal(day.nags.length, 1);
    assert.ok(existsSync(join(env.XDG_DATA_HOME, 'hoonk', 'history.sqlite3')));
  } finally {
    await app.stop();
  }
});

test('SIGTERM mid-minute keeps the focus the page counted before it', { timeout: 120000 }, async () => {
  const env = folders();
  let { app, page } = await start(env);
  let shown;
  try {
    for (let i = 0; i < 6; i++) {
      await app.touch(900 + (i % 2) * 20, 600);
      await sleep(500);
    }
    await sleep(1500);
    shown = focusSeconds(await tile(page, 'Focus'));
    assert.ok(shown > 0, 'the panel counted focus');
  } finally {
    await quit(app);
  }
  ({ app, page } = await start(env));
  try {
    const { value } = await page.invoke('load_history_days', week());
    assert.equal(value.days[6].focusSeconds, shown);
  } finally {
    await app.stop();
  }
});

test('SIGTERM just after a batch arrives keeps the batch', { timeout: 120000 }, async () => {
  const env = folders();
  let { app, page } = await start(env);
  const now = Date.now();
  // A batch the process is told to end while it is on its way (the page adds its own last report).
  await sendAndForget(page, [{ type: 'stretch', state: 'paused', start: now - 5000, end: now, utcOffset: offsetAt(now) }]);
  await sleep(50);
  app.proc.kill('SIGTERM');
  await app.waitForExit();
  assert.deepEqual(app.exited, { code: 0, signal: null });
  await app.stop();

  ({ app, page } = await start(env));
  try {
    const day = (await page.invoke('load_history_day', { date: localDate(now) })).value;
    assert.ok(day.stretches.some((s) => s.state === 'paused' && s.start === now - 5000), JSON.stringify(day.stretches));
  } finally {
    await app.stop();
  }
});

test('export writes the CSV through the save dialog; cancelling writes nothing', { timeout: 120000 }, async () => {
  const env = folders();
  const { app, page } = await start(env);
  const out = tempDir('hoonk-export-');
  made.push(out);
  try {
    const at = Date.now();
    await page.invoke('record_history', {
      entries: [
        { type: 'stretch', state: 'away', start: at - 60000, end: at, utcOffset: offsetAt(at) },
        { type: 'nag', at: at - 50000, utcOffset: offsetAt(at) },
      ],
    });
    const call = async () => {
      const key = `__export_${Math.random().toString(36).slice(2)}`;
      await page.evaluate(
        `(window.webkit.messageHandlers.invoke.postMessage({ cmd: 'export_history', args: {} })
           .then((value) => (window.${key} = { value }), (e) => (window.${key} = { rejected: String(e.message) })), 0)`,
      );
      return () => waitFor(() => page.evaluate(`window.${key} ?? null`), { what: 'the reply of export_history' });
    };

    let reply = await call();
    await focusWindowByTitle(xvfb.display, 'Export history');
    await x(xvfb.display, 'xdotool', ['key', 'Escape']);
    assert.deepEqual(await reply(), { value: null });

    const target = join(out, 'my-days.csv');
    reply = await call();
    await focusWindowByTitle(xvfb.display, 'Export history');
    await x(xvfb.display, 'xdotool', ['key', 'ctrl+a']);
    await x(xvfb.display, 'xdotool', ['type', '--delay', '20', target]);
    await sleep(300);
    await x(xvfb.display, 'xdotool', ['key', 'Return']);
    assert.deepEqual(await reply(), { value: { path: target } });
    const lines = readFileSync(target, 'utf8').trimEnd().split('\r\n');
    assert.equal(
      lines[0],
      'row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,reason',
    );
    assert.match(lines[1], /^stretch,\d{4}-\d\d-\d\d,away,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,.*,60,,,,,,$/);
    assert.match(lines[2], /^day,\d{4}-\d\d-\d\d,,,,,0,1,60,0,0,$/);
    assert.deepEqual(readdirSync(out), ['my-days.csv'], 'no temporary file left');
  } finally {
    await app.stop();
  }
});

test('a damaged database is moved aside at start and a new one kept', { timeout: 120000 }, async () => {
  const env = folders();
  mkdirSync(join(env.XDG_DATA_HOME, 'hoonk'), { recursive: true });
  writeFileSync(join(env.XDG_DATA_HOME, 'hoonk', 'history.sqlite3'), 'these are not the pages you are looking for\n'.repeat(200));
  const { app, page } = await start(env);
  try {
    await app.waitForLine(/^History: .* is damaged .*moved it to .*history\.sqlite3\.bad-/, { stream: 'err' });
    const at = Date.now();
    const reply = await page.invoke('record_history', { entries: [{ type: 'nag', at, utcOffset: offsetAt(at) }] });
    assert.deepEqual(reply, { value: { recording: true, refused: [] } });
    assert.equal(readdirSync(join(env.XDG_DATA_HOME, 'hoonk')).filter((n) => n.includes('.bad-')).length, 1);
  } finally {
    await app.stop();
  }
});

// Fills the file system under `folder` to the last byte; the filler goes when its file is removed.
function fill(folder) {
  const filler = join(folder, 'filler');
  const fd = openSync(filler, 'w');
  const block = Buffer.alloc(64 * 1024, 120);
  try {
    for (;;) writeSync(fd, block);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  }
  try {
    for (;;) writeSync(fd, block, 0, 512);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  }
  closeSync(fd);
  return filler;
}

// The web view writes nothing to disk (an ephemeral context): filling the history's disk leaves the page working.
test('a full disk during a run: the history is said not kept, then kept again, and nothing after is lost', { timeout: 180000 }, async (t) => {
  const env = folders();
  // A small disk of its own for the history's folder.
  const disk = join(env.XDG_DATA_HOME, 'hoonk');
  mkdirSync(disk);
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=2m,mode=0755', 'tmpfs', disk]);
  } catch (e) {
    t.skip(`cannot mount a small file system here: ${e.message}`);
    return;
  }
  let app;
  let after;
  let reached = false;
  try {
    let page;
    ({ app, page } = await start(env));
    await page.evaluate(`(window.__statuses = [], window.addEventListener('hoonk:backend', (e) => {
      if (e.detail.name === 'history-status') window.__statuses.push(e.detail.payload);
    }), 0)`);
    assert.deepEqual(await page.invoke('get_history_status'), { value: { kept: true, reason: null } });
    // Built in the page: a message this large does not pass the inspector's connection, but does the bridge.
    const recordNags = (from, count) =>
      page.settle(`window.webkit.messageHandlers.invoke.postMessage({ cmd: 'record_history', args: { entries:
        Array.from({ length: ${count} }, (_, i) => ({ type: 'nag', at: ${from} + i, utcOffset: ${offsetAt(from)} })) } })`);

    const filler = fill(disk);
    const during = Date.now() - 120000;
    const failed = await recordNags(during, 4000);
    assert.ok('rejected' in failed, `a write to a full disk fails: ${JSON.stringify(failed)}`);
    assert.match(failed.rejected, /History is not being kept: the disk is full/);
    assert.deepEqual(await page.invoke('get_history_status'), { value: { kept: false, reason: 'disk-full' } });
    await app.waitForLine('History is not being kept: the disk is full', { stream: 'err' });
    const says = (pattern, what) =>
      waitFor(async () => pattern.test(await page.evaluate('document.body.innerText')), { what });
    await says(/History is not being kept: the disk is full/, 'the status panel saying the history is not kept');

    rmSync(filler);
    after = Date.now() - 60000;
    const kept = await recordNags(after, 4000);
    assert.deepEqual(kept, { value: { recording: true, refused: [] } });
    assert.deepEqual(await page.invoke('get_history_status'), { value: { kept: true, reason: null } });
    await app.waitForLine('History is kept again', { stream: 'err' });
    await says(/The history is being kept again/, 'the status panel saying the history is kept again');
    // Heard from the first change on (a start's first word may come before the listener).
    const heard = async () => {
      const statuses = await page.evaluate('window.__statuses');
      return statuses.slice(statuses.findIndex((s) => !s.kept));
    };
    await waitFor(async () => (await heard()).length >= 2, { what: 'two history-status messages' });
    assert.deepEqual(await heard(), [
      { kept: false, reason: 'disk-full' },
      { kept: true, reason: null },
    ]);
    reached = true;
  } finally {
    await app?.stop();
    if (!reached) execFileSync('umount', ['-l', disk]);
  }
  try {
    const file = join(env.XDG_DATA_HOME, 'hoonk', 'history.sqlite3');
    const count = (sql) => Number(execFileSync('sqlite3', [file, sql], { encoding: 'utf8' }).trim());
    assert.equal(count(`SELECT count(*) FROM nags WHERE at_ms >= ${after}`), 4000, 'every entry written after the room came back is in the file');
    assert.equal(count('SELECT count(*) FROM nags'), 4000, 'and the batch that failed left nothing half written');
    assert.equal(statSync(join(env.XDG_DATA_HOME, 'hoonk')).mode & 0o777, 0o700);
    assert.equal(statSync(file).mode & 0o777, 0o600);
  } finally {
    execFileSync('umount', [disk]);
  }
});
