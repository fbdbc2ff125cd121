// The command line against the real app on a private session bus: help, version and mistakes need neither a
// display nor a bus; each request reaches the running Hoonk through its D-Bus interface and its page, and says
// so when none runs; --status --follow prints a line at each change and fails once Hoonk is gone; another
// user on the same bus is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { join } from 'node:path';
import { EXE, startXvfb, startBus, launchApp, tempDir, sleep, waitFor } from './harness.mjs';

const NAME = 'io.github.hoonk.Hoonk';
const PATH = '/io/github/hoonk/Hoonk';
const IFACE = 'io.github.hoonk.Hoonk1';
const NOBODY = 65534;

// Runs the command line with `env` (and no display): { code, out: [lines], err: [lines] }.
function hoonk(args, env = {}, { as } = {}) {
  const [cmd, argv] = as === undefined
    ? [EXE, args]
    : ['setpriv', [`--reuid=${as}`, `--regid=${as}`, '--clear-groups', EXE, ...args]];
  return new Promise((resolve) => {
    execFile(cmd, argv, { env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '', ...env }, timeout: 60000 },
      (error, stdout, stderr) => {
        const lines = (text) => text.split('\n').filter(Boolean);
        resolve({ code: error ? error.code : 0, out: lines(stdout), err: lines(stderr) });
      });
  });
}

// `hoonk --status --follow` left running: its lines as they come, and its end.
function follow(env) {
  const proc = spawn(EXE, ['--status', '--follow'], { env: { ...process.env, DISPLAY: '', ...env } });
  const follower = { lines: [], err: '', exited: null };
  let rest = '';
  proc.stdout.setEncoding('utf8');
  proc.stdout.on('data', (chunk) => {
    rest += chunk;
    let nl;
    while ((nl = rest.indexOf('\n')) >= 0) {
      follower.lines.push(JSON.parse(rest.slice(0, nl)));
      rest = rest.slice(nl + 1);
    }
  });
  proc.stderr.on('data', (chunk) => (follower.err += chunk));
  proc.on('exit', (code) => (follower.exited = { code }));
  follower.stop = () => follower.exited === null && proc.kill('SIGTERM');
  return follower;
}

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

test('help, version and mistakes need no display and no bus', async () => {
  const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(tempDir(), 'no-bus')}` };
  const cases = [
    { args: ['--help'], code: 0, out: /^Usage: hoonk \[OPTION\]$/, err: null },
    { args: ['-h'], code: 0, out: /^Usage: hoonk \[OPTION\]$/, err: null },
    { args: ['--version'], code: 0, out: /^hoonk \d+\.\d+\.\d+$/, err: null },
    { args: ['--frobnicate'], code: 2, out: null, err: /^hoonk: unknown option "--frobnicate" \(see hoonk --help\)$/ },
    { args: ['stray'], code: 2, out: null, err: /^hoonk: unexpected argument "stray"/ },
    { args: ['--pause'], code: 2, out: null, err: /^hoonk: the option --pause needs a length or an end/ },
    { args: ['--pause', 'soon'], code: 2, out: null, err: /^hoonk: --pause: "soon" is not a pause/ },
    { args: ['--pause', '25:00'], code: 2, out: null, err: /^hoonk: --pause: "25:00" is not a time of day/ },
    { args: ['--json'], code: 2, out: null, err: /^hoonk: the option --json goes with --status/ },
    { args: ['--resume', '--quit'], code: 2, out: null, err: /cannot be used together/ },
  ];
  for (const c of cases) {
    const r = await hoonk(c.args, noBus);
    assert.equal(r.code, c.code, `${c.args.join(' ')}: ${r.err.join(' | ')}`);
    if (c.out) assert.match(r.out[0] ?? '', c.out, c.args.join(' '));
    else assert.deepEqual(r.out, [], c.args.join(' '));
    if (c.err) {
      assert.equal(r.err.length, 1, `one line: ${r.err.join(' | ')}`);
      assert.match(r.err[0], c.err, c.args.join(' '));
    } else {
      assert.deepEqual(r.err, [], c.args.join(' '));
    }
  }
});

test('each request says in one line that no Hoonk runs, with or without a session bus', { timeout: 60000 }, async () => {
  const bus = await startBus();
  try {
    const requests = [['--status'], ['--status', '--json'], ['--status', '--follow'], ['--pause', '30m'], ['--resume'], ['--quit']];
    for (const args of requests) {
      const r = await hoonk(args, bus.env);
      assert.deepEqual([r.code, r.out, r.err], [1, [], ['hoonk: Hoonk is not running']], args.join(' '));
      const alone = await hoonk(args, { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(tempDir(), 'no-bus')}` });
      assert.equal(alone.code, 1, args.join(' '));
      assert.match(alone.err.join('\n'), /^hoonk: Hoonk is not running \(no session bus: .*\)$/, args.join(' '));
    }
  } finally {
    await bus.stop();
  }
});

test('the command line pauses, resumes, reads and quits the running Hoonk; --follow hears each change', { timeout: 240000 }, async () => {
  const bus = await startBus({ otherUsers: true });
  const app = await launchApp(xvfb, { bus });
  let follower;
  try {
    const page = await app.connectInspector(30000);
    await waitFor(() => page.evaluate('/current status/i.test(document.body.innerText)'), {
      timeout: 30000,
      what: 'the status panel',
    });
    follower = follow(bus.env);
    await waitFor(() => follower.lines.length >= 1, { timeout: 20000, what: 'the first line of --follow' });
    assert.equal(follower.lines[0].state, 'watching');

    const status = await hoonk(['--status'], bus.env);
    assert.equal(status.code, 0, status.err.join(' | '));
    assert.match(status.out.join('\n'), /^Watching: idle for .+ of 3 min$/);
    const json = await hoonk(['--status', '--json'], bus.env);
    const read = JSON.parse(json.out[0]);
    assert.deepEqual(
      { state: read.state, threshold: read.threshold, quietReason: read.quietReason, pausedUntil: read.pausedUntil, class: read.class },
      { state: 'watching', threshold: 180, quietReason: null, pausedUntil: null, class: 'watching' },
    );
    assert.equal(typeof read.idleSeconds, 'number');

    // Each form of pause: the answer comes once the page has paused, and the status tells the same end.
    const inThreeHours = new Date(Date.now() + 3 * 3600_000);
    const clock = `${String(inThreeHours.getHours()).padStart(2, '0')}:${String(inThreeHours.getMinutes()).padStart(2, '0')}`;
    const tomorrowMorning = new Date();
    tomorrowMorning.setDate(tomorrowMorning.getDate() + 1);
    tomorrowMorning.setHours(6, 0, 0, 0);
    const atClock = new Date(inThreeHours);
    atClock.setSeconds(0, 0);
    const forms = [
      { form: '30m', end: () => Date.now() + 30 * 60_000, slack: 60_000 },
      { form: '1h', end: () => Date.now() + 3600_000, slack: 60_000 },
      { form: '90s', end: () => Date.now() + 90_000, slack: 60_000 },
      { form: 'tomorrow', end: () => tomorrowMorning.getTime(), slack: 0 },
      { form: clock, end: () => atClock.getTime(), slack: 0 },
    ];
    for (const { form, end, slack } of forms) {
      const expected = end();
      const paused = await hoonk(['--pause', form], bus.env);
      assert.equal(paused.code, 0, `--pause ${form}: ${paused.err.join(' | ')}`);
      assert.match(paused.out[0], /^Paused until /, form);
      const now = JSON.parse((await hoonk(['--status', '--json'], bus.env)).out[0]);
      assert.equal(now.state, 'paused', form);
      assert.ok(Math.abs(now.pausedUntilUnix * 1000 - expected) <= slack + 1000, `${form}: ${now.pausedUntil}`);
      assert.equal(now.text, paused.out[0], form);
      // The page itself pauses and keeps the end, as the tray's pause does.
      assert.match(await page.evaluate('document.body.innerText'), /Paused until/, form);
    }
    await waitFor(() => follower.lines.some((l) => l.state === 'paused'), { what: 'a paused line from --follow' });

    const resumed = await hoonk(['--resume'], bus.env);
    assert.deepEqual([resumed.code, resumed.out, resumed.err], [0, ['Resumed'], []]);
    assert.equal(JSON.parse((await hoonk(['--status', '--json'], bus.env)).out[0]).state, 'watching');
    await waitFor(() => follower.lines.at(-1).state === 'watching', { what: 'a watching line from --follow after the resume' });
    // A resume of what is not paused is done at once.
    assert.equal((await hoonk(['--resume'], bus.env)).code, 0);

    // State changes only: the idle time growing says nothing.
    const heard = follower.lines.length;
    await sleep(4000);
    assert.equal(follower.lines.length, heard, 'no line while only the idle time changes');

    // The interface as other programs see it.
    const state = await bus.call(NAME, PATH, 'org.freedesktop.DBus.Properties.Get', IFACE, 'State');
    assert.equal(state, "(<'watching'>,)");
    const introspected = await bus.call(NAME, PATH, 'org.freedesktop.DBus.Introspectable.Introspect');
    for (const member of ['Pause', 'PauseUntil', 'Resume', 'Show', 'Quit', 'GetStatus', 'PausedUntil', 'QuietReason'])
      assert.match(introspected, new RegExp(`name=\\\\?"${member}\\\\?"`), member);
    await assert.rejects(bus.call(NAME, PATH, `${IFACE}.Pause`, '0'), /InvalidArgs/);
    await assert.rejects(bus.call(NAME, PATH, `${IFACE}.PauseUntil`, '1000'), /InvalidArgs/);

    // Another user on the same bus is refused, whatever it asks, and the pause stays as it was.
    const asNobody = (...args) =>
      new Promise((resolve) =>
        execFile('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', 'gdbus', 'call', '--session',
          '--dest', NAME, '--object-path', PATH, '--method', ...args],
        { env: { ...process.env, ...bus.env } }, (error, stdout, stderr) => resolve({ error, stdout, stderr })));
    for (const call of [[`${IFACE}.Pause`, '60'], [`${IFACE}.GetStatus`], [`${IFACE}.Quit`],
      ['org.freedesktop.DBus.Properties.Get', IFACE, 'State'], ['org.freedesktop.DBus.Properties.GetAll', IFACE]]) {
      const r = await asNobody(...call);
      assert.ok(r.error, `${call[0]} answered another user: ${r.stdout}`);
      assert.match(r.stderr, /org\.freedesktop\.DBus\.Error\.AccessDenied/, call[0]);
    }
    const cli = await hoonk(['--pause', '1h'], bus.env, { as: NOBODY });
    assert.equal(cli.code, 1);
    assert.deepEqual(cli.err, ['hoonk: refused: Hoonk answers only the user it runs for']);
    assert.equal(JSON.parse((await hoonk(['--status', '--json'], bus.env)).out[0]).state, 'watching');
    assert.equal(app.exited, null, 'Hoonk runs on');

    // --quit returns once Hoonk has gone; --follow then fails, and so does every request.
    const quit = await hoonk(['--quit'], bus.env);
    assert.deepEqual([quit.code, quit.out, quit.err], [0, [], []]);
    assert.deepEqual(await app.waitForExit(20000), { code: 0, signal: null });
    await waitFor(() => follower.exited, { what: '--follow to end' });
    assert.notEqual(follower.exited.code, 0);
    assert.equal(follower.err.trim(), 'hoonk: Hoonk went away');
    assert.deepEqual((await hoonk(['--status'], bus.env)).err, ['hoonk: Hoonk is not running']);
  } finally {
    follower?.stop();
    await app.stop();
    await bus.stop();
  }
});
