// A film on a Wayland desktop is not an absence either: on the real Sway (wlroots' foreign-toplevel list) and
// the real KWin (our script, loaded over KWin's scripting interface), a GTK window that makes itself full screen
// and has focus keeps Hoonk quiet past the threshold, named by its app id, and the alarm comes a threshold after
// it leaves full screen or closes. With "Quiet while full screen" off, or the film's app on the ignore list, the
// alarm comes as over any other window. On KWin, only KWin's own word counts, and the script goes when Hoonk
// quits. One compositor of each kind serves all of its cases.
// e2e: starts first (about three minutes)
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';
import { BUILD, button, sleep, waitFor } from './harness.mjs';
import { alarmsSince, launchOnWayland, startDesktop, unavailable } from './desktops.mjs';

const FILM_APP = 'org.example.Film';
const ENDS = 'Present without input no more; idle time counts from now';
// Slow to come on a loaded machine; a late alarm still fails the bounds each case checks.
const LINE_WAIT = 20000;

const desktops = [
  { kind: 'sway', name: 'Sway', watch: 'a full-screen window has focus (wlroots foreign toplevels)' },
  { kind: 'kwin', name: 'KWin', watch: 'a full-screen window has focus (KWin script)' },
];

// The film (tests/e2e/tools/wayland_film.c) on `desktop`: full screen and focused once it says so.
async function startFilm(desktop) {
  const proc = spawn(join(BUILD, 'tools', 'wayland-film'), [FILM_APP], {
    env: {
      ...process.env,
      ...desktop.bus.env,
      GDK_BACKEND: 'wayland',
      WAYLAND_DISPLAY: basename(desktop.socket),
      XDG_RUNTIME_DIR: desktop.runtime,
      DISPLAY: '',
    },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = [];
  proc.stdout.setEncoding('utf8');
  let rest = '';
  proc.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let nl; (nl = rest.indexOf('\n')) >= 0; rest = rest.slice(nl + 1)) lines.push(rest.slice(0, nl));
  });
  const exited = once(proc, 'exit');
  const said = (word, from) => waitFor(() => lines.slice(from).includes(word), { timeout: 15000, what: `the film ${word}` });
  await said('full-screen', 0);
  return {
    async leave() {
      const from = lines.length;
      proc.stdin.write('leave\n');
      await said('windowed', from);
    },
    async close() {
      proc.stdin.end();
      await Promise.race([exited, sleep(5000)]);
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    },
  };
}

// Hoonk with a 10 s threshold sounded once, and `settings` on top; waits for its window.
async function startHoonk(desktop, settings = {}) {
  const app = await launchOnWayland(desktop, { idleThreshold: 10, isRepeatEnabled: false, ...settings });
  try {
    await app.waitForLine(/^Idle time source: /, { timeout: 30000 });
    await app.connectInspector(30000);
    // The page shows its window once its splash is over, and the compositor gives it the focus: the film must
    // come after, or Hoonk's own window takes the focus from it.
    await app.waitForElement(button(/^settings$/i), { timeout: 30000 });
    await sleep(1000);
  } catch (e) {
    await app.stop();
    throw new Error(`${e.message}\nHoonk said:\n${app.lines.map((l) => l.text).join('\n')}`);
  }
  return app;
}

const firstAlarm = (app, mark, what) =>
  waitFor(() => alarmsSince(app, mark)[0], { timeout: 40000, interval: 100, what });
const secondsSince = (start, line) => (line.at - start) / 1000;

for (const { kind, name, watch } of desktops) {
  const skip = unavailable(kind);
  describe(name, () => {
    let desktop;
    before(async () => {
      if (!skip) desktop = await startDesktop[kind]();
    }, { timeout: 60000 });
    after(async () => {
      await desktop?.stop();
    });

    test(`${name}: no alarm while a film is full screen and focused; the alarm a threshold after it leaves full screen, and after it closes`, {
      skip: skip || false,
      timeout: 180000,
    }, async () => {
      const app = await startHoonk(desktop);
      let film;
      try {
        const startup = app.lines.find((l) => /^Idle time source: /.test(l.text)).text;
        assert.match(startup, new RegExp(`present without input while: ${watch.replace(/[()]/g, '\\$&')}, `));
        const starts = `Present without input: ${watch}`;

        const mark = app.mark();
        const lastInput = await desktop.input();
        film = await startFilm(desktop);
        await app.waitForLine(starts, { from: mark, timeout: LINE_WAIT });
        const presence = (await app.inspector.invoke('get_presence')).value;
        assert.deepEqual(presence.reasons, [{ kind: 'fullscreen', appId: FILM_APP }], 'the reason names the film');
        await sleep(Math.max(0, lastInput + 15000 - Date.now()));
        assert.deepEqual(alarmsSince(app, mark), [], 'no alarm over the film');
        assert.equal((await app.inspector.invoke('get_idle_time')).value, 0, 'idle time reads 0 while it holds');

        const leftMark = app.mark();
        const left = Date.now();
        await film.leave();
        await app.waitForLine(ENDS, { from: leftMark, timeout: LINE_WAIT });
        const afterLeaving = secondsSince(left, await firstAlarm(app, leftMark, 'the alarm after the film left full screen'));
        console.log(`${name}: alarm ${afterLeaving.toFixed(2)} s after the film left full screen`);
        assert.ok(afterLeaving >= 9.5 && afterLeaving <= 12.5, `alarm ${afterLeaving} s after it left full screen`);
        await film.close();

        const againMark = app.mark();
        await desktop.input();
        film = await startFilm(desktop);
        await app.waitForLine(starts, { from: againMark, timeout: LINE_WAIT });
        const closedMark = app.mark();
        const closed = Date.now();
        await film.close();
        film = null;
        await app.waitForLine(ENDS, { from: closedMark, timeout: LINE_WAIT });
        const afterClosing = secondsSince(closed, await firstAlarm(app, closedMark, 'the alarm after the film closed'));
        console.log(`${name}: alarm ${afterClosing.toFixed(2)} s after the film closed`);
        assert.ok(afterClosing >= 9.5 && afterClosing <= 12.5, `alarm ${afterClosing} s after it closed`);
      } finally {
        await film?.close();
        await app.stop();
      }
    });

    if (kind === 'sway')
      test("Sway: Hoonk's own window full screen and focused changes nothing", { skip: skip || false, timeout: 90000 }, async () => {
        const app = await startHoonk(desktop);
        try {
          const mark = app.mark();
          const lastInput = await desktop.input();
          await desktop.swaymsg('[app_id="io.github.hoonk.Hoonk"]', 'focus');
          await desktop.swaymsg('[app_id="io.github.hoonk.Hoonk"]', 'fullscreen', 'enable');
          const at = secondsSince(lastInput, await firstAlarm(app, mark, 'the alarm'));
          console.log(`Sway: alarm ${at.toFixed(2)} s after the last input, our own window full screen`);
          assert.ok(at >= 9.5 && at <= 12.5, `alarm ${at} s after the last input`);
          assert.deepEqual(app.lines.slice(mark).filter((l) => l.text.startsWith('Present without input:')), []);
        } finally {
          await app.stop();
        }
      });

    if (kind === 'kwin')
      test('KWin: a report from anyone but KWin is refused; the script is unloaded and its folder removed at quit', {
        skip: skip || false,
        timeout: 90000,
      }, async () => {
        const app = await startHoonk(desktop);
        try {
          // The script as Hoonk gave it to KWin, in a folder only its user may enter, with Hoonk's bus name in it.
          const folder = await waitFor(() => readdirSync(desktop.runtime).find((f) => f.startsWith('hoonk-kwin-')), {
            what: "the script's folder",
          });
          assert.equal(statSync(join(desktop.runtime, folder)).mode & 0o777, 0o700);
          const script = readFileSync(join(desktop.runtime, folder, 'full-screen.js'), 'utf8');
          const hoonk = script.match(/^var hoonk = "(:[0-9.]+)";$/m)?.[1];
          assert.ok(hoonk, 'the script names Hoonk by its unique bus name');
          const loaded = () =>
            desktop.bus.call('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting.isScriptLoaded', 'hoonk-full-screen');
          assert.equal(await loaded(), '(true,)');

          const mark = app.mark();
          await assert.rejects(
            desktop.bus.call(hoonk, '/io/github/hoonk/Hoonk/FullScreen', 'io.github.hoonk.Hoonk.FullScreen.Report',
              'true', FILM_APP),
            /AccessDenied/,
          );
          await sleep(1000);
          assert.equal((await app.inspector.invoke('get_presence')).value.quiet, false, 'not quiet on a stranger\'s word');
          assert.deepEqual(app.lines.slice(mark).filter((l) => l.text.startsWith('Present without input:')), []);

          await app.stop();
          assert.equal(await loaded(), '(false,)', 'KWin no longer runs the script');
          assert.deepEqual(readdirSync(desktop.runtime).filter((f) => f.startsWith('hoonk-kwin-')), [], 'the folder is gone');
        } finally {
          await app.stop();
        }
      });

    // Either way the film is an absence like any other: the alarm a threshold after the last input.
    for (const [what, settings] of [
      ['with "Quiet while full screen" off', { quietWhileFullScreen: false }],
      ['with the film on the ignore list', { ignoredApps: [{ id: FILM_APP, name: 'Film' }] }],
    ]) {
      test(`${name}: ${what}, the alarm comes over a full-screen film`, { skip: skip || false, timeout: 120000 }, async () => {
        const app = await startHoonk(desktop, settings);
        let film;
        try {
          const mark = app.mark();
          const lastInput = await desktop.input();
          film = await startFilm(desktop);
          const alarm = await firstAlarm(app, mark, 'the alarm over the film');
          const at = secondsSince(lastInput, alarm);
          console.log(`${name}: alarm ${at.toFixed(2)} s after the last input over a film, ${what}`);
          assert.ok(at >= 9.5 && at <= 12.5, `alarm ${at} s after the last input`);
          assert.deepEqual(app.lines.slice(mark).filter((l) => l.text.startsWith('Present without input:')), []);
        } finally {
          await film?.close();
          await app.stop();
        }
      });
    }
  });
}
