// Drives the real Hoonk executable as a user would: under its own Xvfb, with SDL's disk audio driver, on a
// private D-Bus session bus, its console captured line by line, X11 tools for the window, and WebKit's remote
// inspector to reach the page.
// Needs: Xvfb, xdotool, x11-utils (xwininfo, xprop), imagemagick (import), dbus (dbus-daemon, gdbus from
// libglib2.0-bin), and node run with --experimental-websocket (Node 20) for the inspector.
//
// Files of this folder run several at a time (scripts/test), each in a process of its own. A file keeps
// its environment its own:
// - It starts what it needs through this module, each on a name the system hands out: startXvfb() (an X display
//   the server picks itself), startBus() (a bus in a folder of its own; a system bus too, passed as
//   DBUS_SYSTEM_BUS_ADDRESS), launchApp() (HOME, the XDG folders, a 0700 runtime folder and the inspector's
//   port, all fresh), tempDir() for any other folder, freePort() for a port. It never uses a fixed display
//   (:99), a well-known name on a bus it did not start, a fixed port, socket or path in /tmp, nor the caller's
//   own desktop (DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, WAYLAND_DISPLAY are always replaced).
// - Its pictures go to ARTIFACTS, a folder named after the file.
// - It waits for conditions, never for a fixed time that assumes a quiet machine: beside other files, a start
//   takes far longer than alone (waits for an app's window, page and tray item count from its launch,
//   START_TIMEOUT).
// - A file that measures time closely (an alarm due within a second of its time, the gaps between ticks) or
//   keeps the cores busy for long says so in a line of its own near its top:
//       // e2e: runs alone (why)
//   scripts/test runs those one at a time, after the others; every other file runs beside others.
import { spawn, execFile } from 'node:child_process';
import { once } from 'node:events';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, existsSync, statSync, writeFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const execFileP = promisify(execFile);
export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.HOONK_BUILD_DIR ?? join(ROOT, 'build');
export const EXE = process.env.HOONK_EXE ?? join(BUILD, 'hoonk');
// Notices the app's processes write only in this test set-up: SDL's disk driver announces itself, and the
// sandboxed web process finds neither an accessibility bus (the tests start none) nor the inspector's server
// (outside the sandbox's network; the tests reach the page through the app's own process).
export const TEST_SETUP_NOTICE =
  /SDL disk i\/o audio driver|Writing to file|Can't connect to a11y bus|RemoteInspector failed to connect to inspector server/;
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// An expression for the page: its text as a reader gets it. A counter's label is drawn by CSS and named on its
// group, so each named group reads as its name and then its text ("Nags 2"), after the body's own text.
export const PAGE_TEXT =
  "document.body.innerText + '\\n' + [...document.querySelectorAll('[role=group][aria-label]')]" +
  ".map((g) => g.getAttribute('aria-label') + ' ' + g.innerText.trim()).join('\\n')";

// How long an app may take from its launch to its window, its page and its tray item. A second on a quiet
// machine; far more on a loaded one, with other files starting apps beside it. Waits for these count from the
// launch, whatever shorter time a caller gives.
export const START_TIMEOUT = Number(process.env.HOONK_E2E_START_TIMEOUT ?? 60000);
// Screenshots for a person to look at (git-ignored), in a folder of the running file's own (its name without
// .test.mjs), so that files running together never write over each other's pictures.
export const ARTIFACTS = join(
  ROOT,
  'tests/e2e/artifacts',
  basename(process.argv[1] ?? 'run').replace(/(\.test)?\.m?js$/, ''),
);
mkdirSync(ARTIFACTS, { recursive: true });

export function tempDir(prefix = 'hoonk-e2e-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// A port for a server the test does not open itself (the app's inspector), free now. Chosen at random below the
// range the kernel hands out to outgoing connections and to bind(0), so that no socket of a file running beside
// this one takes it by chance before its server binds it; the kernel's own choice where that range leaves no room.
export async function freePort() {
  const listens = async (port) => {
    const server = createServer();
    server.listen(port, '127.0.0.1');
    const ok = await Promise.race([once(server, 'listening').then(() => true), once(server, 'error').then(() => false)]);
    const chosen = ok ? server.address().port : null;
    server.close();
    return chosen;
  };
  const [ephemeralLow] = (() => {
    try {
      return readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/).map(Number);
    } catch {
      return [32768];
    }
  })();
  const low = 20000;
  for (let tries = 0; ephemeralLow - low >= 1000 && tries < 100; tries++) {
    const port = await listens(low + Math.floor(Math.random() * (ephemeralLow - low)));
    if (port) return port;
  }
  return listens(0);
}

// Polls `probe` until it returns a truthy value; throws with `what` on time-out.
export async function waitFor(probe, { timeout = 10000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

// An X server of its own, on a display number it picks itself.
export async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let text = '';
  const display = await new Promise((res, rej) => {
    proc.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) res(`:${text.trim()}`);
    });
    proc.on('exit', (code) => rej(new Error(`Xvfb exited with ${code}`)));
    setTimeout(() => rej(new Error('Xvfb did not start')), 10000);
  });
  return {
    display,
    env: { DISPLAY: display },
    async stop() {
      if (proc.exitCode === null) {
        proc.kill('SIGTERM');
        await once(proc, 'exit').catch(() => {});
      }
    },
  };
}

// A page expression for the button whose accessible name (aria-label, else its text) matches `pattern`.
export function button(pattern) {
  return `[...document.querySelectorAll('button')].find((b) => ${pattern}.test((b.getAttribute('aria-label') || b.textContent || '').replaceAll('\u200b', '').trim()))`;
}

// A session bus of its own: no service is started on demand and nothing of it outlives stop(), so a run
// never leans on, or leaves behind, a desktop's bus. `otherUsers`: other users may connect too (a desktop's
// bus lets only its own user in), for a test of what they are refused.
export async function startBus({ otherUsers = false } = {}) {
  const dir = tempDir('hoonk-bus-');
  if (otherUsers) chmodSync(dir, 0o755);
  const config = join(dir, 'session.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>${otherUsers ? '\n    <allow user="*"/>' : ''}
  </policy>
</busconfig>
`,
  );
  // Its standard error only says, as root, that it may not raise its file limit.
  const proc = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let text = '';
  const address = await new Promise((res, rej) => {
    proc.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) res(text.split('\n')[0].trim());
    });
    proc.on('exit', (code) => rej(new Error(`dbus-daemon exited with ${code}`)));
    setTimeout(() => rej(new Error('dbus-daemon did not start')), 10000);
  });
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  return {
    address,
    env,
    // Runs `gdbus call` on this bus; its standard output.
    async call(dest, path, method, ...args) {
      const { stdout } = await execFileP(
        'gdbus',
        ['call', '--session', '--dest', dest, '--object-path', path, '--method', method, '--', ...args],
        // UTF-8 output: under C, gdbus would turn every letter outside ASCII into a question mark.
        { env: { ...process.env, LC_ALL: 'C.UTF-8', ...env } },
      );
      return stdout.trim();
    },
    async stop() {
      if (proc.exitCode === null) {
        proc.kill('SIGTERM');
        await once(proc, 'exit').catch(() => {});
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A visible window by its exact title, focused so that keys go to it (there is no window manager to do that).
export async function focusWindowByTitle(display, title) {
  const id = await waitFor(
    async () =>
      (await x(display, 'xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(() => ''))
        .trim()
        .split('\n')[0],
    { what: `the window "${title}"` },
  );
  // A window just mapped may not take the focus yet: ask again until the server says it has it.
  await waitFor(
    async () => {
      await x(display, 'xdotool', ['windowfocus', '--sync', id]).catch(() => '');
      return (await x(display, 'xdotool', ['getwindowfocus']).catch(() => '')).trim() === id;
    },
    { interval: 100, what: `the focus on "${title}"` },
  );
  return id;
}

export async function x(display, cmd, args, opts = {}) {
  const { stdout } = await execFileP(cmd, args, { env: { ...process.env, DISPLAY: display }, ...opts });
  return stdout;
}

// Reads SDL's disk-driver output (S16LE, stereo, 44100 Hz).
export function audioStats(rawPath, threshold = 200) {
  if (!existsSync(rawPath)) return { bytes: 0, peak: 0, firstLoudSecond: null, loudSeconds: 0 };
  const buf = readFileSync(rawPath);
  let peak = 0;
  let first = -1;
  let loud = 0;
  for (let i = 0; i + 1 < buf.length; i += 2) {
    const v = Math.abs(buf.readInt16LE(i));
    if (v > peak) peak = v;
    if (v > threshold) {
      loud++;
      if (first < 0) first = i;
    }
  }
  return {
    bytes: buf.length,
    peak,
    firstLoudSecond: first < 0 ? null : first / (44100 * 4),
    loudSeconds: loud / (44100 * 2),
  };
}

class Inspector {
  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.targetId = null;
    this.targetReady = new Promise((res) => (this.onTarget = res));
    ws.addEventListener('message', (event) => this.onMessage(JSON.parse(event.data)));
  }
  onMessage(msg) {
    if (msg.method === 'Target.targetCreated') {
      this.targetId = msg.params.targetInfo.targetId;
      this.onTarget();
    } else if (msg.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(msg.params.message);
      const p = this.pending.get(inner.id);
      if (p) {
        this.pending.delete(inner.id);
        inner.error ? p.rej(new Error(inner.error.message)) : p.res(inner.result);
      }
    }
  }
  async send(method, params = {}) {
    await this.targetReady;
    const id = this.nextId++;
    const reply = new Promise((res, rej) => this.pending.set(id, { res, rej }));
    this.ws.send(
      JSON.stringify({
        id: this.nextId++,
        method: 'Target.sendMessageToTarget',
        params: { targetId: this.targetId, message: JSON.stringify({ id, method, params }) },
      }),
    );
    return reply;
  }
  // Evaluates `expression` in the page and awaits it; its value, or an error with the page's rejection text.
  async evaluate(expression) {
    const settled = await this.settle(expression);
    if ('rejected' in settled) throw Object.assign(new Error(settled.rejected), { rejected: settled.rejected });
    return settled.value;
  }
  // Like evaluate, but gives { value } or { rejected: text }.
  async settle(expression) {
    const wrapped = `(async () => { try { return { value: await (${expression}) }; } catch (e) { return { rejected: String(e && e.message !== undefined ? e.message : e) }; } })()`;
    const first = await this.send('Runtime.evaluate', { expression: wrapped, returnByValue: false });
    if (first.wasThrown) throw new Error(`evaluation threw: ${JSON.stringify(first.result)}`);
    const done = await this.send('Runtime.awaitPromise', { promiseObjectId: first.result.objectId, returnByValue: true });
    if (done.wasThrown) throw new Error(`evaluation threw: ${JSON.stringify(done.result)}`);
    return done.result.value;
  }
  // Calls a command through the page's own bridge: { value } or { rejected: text }.
  invoke(cmd, args = {}) {
    return this.settle(`window.webkit.messageHandlers.invoke.postMessage(${JSON.stringify({ cmd, args })})`);
  }
  close() {
    this.ws.close();
  }
}

// Starts the app. `audio`: 'disk' (default; output in app.audioFile), 'dummy' or 'none' (no device at all).
// `bus`: a bus from startBus() to share with the test; by default the app gets a private one of its own,
// stopped with it; false: no session bus at all. `exe`: another program to start the same way (an installed
// one, a benchmark's baseline). `trayHost`: a stand-in tray (a StatusNotifierWatcher with a host) runs on the
// app's bus from before its start until app.stop(), so that closing the window hides it; without any tray
// closing only minimizes, and a bare Xvfb has no window manager to act on that.
export async function launchApp(xvfb, { env = {}, audio = 'disk', args = [], bus, exe = EXE, trayHost = false } = {}) {
  const dir = tempDir();
  // A runtime folder of its own (the sandbox's sockets and proxies land there), never the caller's.
  const runtime = join(dir, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  const ownBus = bus === undefined ? await startBus() : null;
  const tray = trayHost && bus !== false ? await startSniWatcher(bus ?? ownBus) : null;
  const busEnv = bus === false ? { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(dir, 'no-bus')}` } : (bus ?? ownBus).env;
  const inspectorPort = await freePort();
  const audioFile = join(dir, 'audio.raw');
  const audioEnv =
    audio === 'disk'
      ? { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: audioFile }
      : audio === 'dummy'
        ? { SDL_AUDIODRIVER: 'dummy' }
        : { SDL_AUDIODRIVER: 'nonexistent' };
  const started = Date.now();
  const procEnv = {
    ...process.env,
    ...xvfb.env,
    ...busEnv,
    // No accessibility bus: it would start daemons of its own.
    NO_AT_BRIDGE: '1',
    WAYLAND_DISPLAY: '',
    HOME: dir,
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_RUNTIME_DIR: runtime,
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}`,
    // English, whatever the locale of the shell that runs the tests; a test that wants another says so.
    LANG: 'C.UTF-8',
    LANGUAGE: null,
    LC_ALL: null,
    LC_MESSAGES: null,
    ...audioEnv,
    ...env,
  };
  // A variable given as null is not set at all (e.g. DISPLAY on a Wayland desktop without XWayland).
  for (const [name, value] of Object.entries(procEnv)) if (value === null) delete procEnv[name];
  const proc = spawn(exe, args, { cwd: dir, env: procEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const app = {
    proc,
    dir,
    audioFile,
    inspectorPort,
    started,
    lines: [], // { stream: 'out'|'err', text, at }
    exited: null,
    inspector: null,
    bus: bus === false ? null : (bus ?? ownBus),
  };
  const exitPromise = new Promise((res) =>
    proc.on('exit', (code, signal) => {
      app.exited = { code, signal };
      res(app.exited);
    }),
  );
  for (const [stream, name] of [
    [proc.stdout, 'out'],
    [proc.stderr, 'err'],
  ]) {
    let rest = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      rest += chunk;
      let nl;
      while ((nl = rest.indexOf('\n')) >= 0) {
        app.lines.push({ stream: name, text: rest.slice(0, nl), at: Date.now() });
        rest = rest.slice(nl + 1);
      }
    });
  }
  app.out = () => app.lines.filter((l) => l.stream === 'out').map((l) => l.text);
  app.err = () => app.lines.filter((l) => l.stream === 'err').map((l) => l.text);
  app.waitForExit = (timeout = 10000) =>
    Promise.race([exitPromise, sleep(timeout).then(() => Promise.reject(new Error('the app did not exit')))]);
  // Waits for a console line matching `pattern` (a string: exact line; a RegExp) after index `from`.
  app.waitForLine = (pattern, { stream, timeout = 10000, from = 0 } = {}) =>
    waitFor(
      () =>
        app.lines
          .slice(from)
          .find(
            (l) =>
              (!stream || l.stream === stream) &&
              (typeof pattern === 'string' ? l.text === pattern : pattern.test(l.text)),
          ),
      { timeout, what: `console line ${pattern}` },
    );
  app.mark = () => app.lines.length;
  // The app's top-level window "Hoonk" (the one the page shows), by X id: waits up to `timeout`, and at least
  // until START_TIMEOUT after the launch.
  app.windowId = async (timeout = 10000) =>
    waitFor(
      async () => {
        const ids = (await x(xvfb.display, 'xdotool', ['search', '--name', '^Hoonk$']).catch(() => ''))
          .split('\n')
          .filter(Boolean);
        for (const id of ids) {
          const info = await x(xvfb.display, 'xwininfo', ['-id', id]).catch(() => '');
          if (/Width: 350/.test(info)) return id;
        }
        return null;
      },
      { timeout: Math.max(timeout, started + START_TIMEOUT - Date.now()), what: 'the Hoonk window' },
    );
  app.windowInfo = async (timeout) => {
    const id = await app.windowId(timeout);
    const info = await x(xvfb.display, 'xwininfo', ['-id', id]);
    const num = (re) => Number(info.match(re)?.[1]);
    return {
      id,
      width: num(/Width: (\d+)/),
      height: num(/Height: (\d+)/),
      viewable: /Map State: IsViewable/.test(info),
    };
  };
  app.waitViewable = (viewable = true, timeout = 10000) =>
    waitFor(async () => (await app.windowInfo(timeout)).viewable === viewable, {
      timeout,
      what: viewable ? 'the window to show' : 'the window to hide',
    });
  app.closeWindow = async () => {
    const id = await app.windowId();
    await x(xvfb.display, join(BUILD, 'tools', 'x11-close-window'), [id]);
  };
  // Waits until the page expression `elementJs` gives an element that is laid out and at rest: the same box on
  // two polls in a row, with no finite animation running in the page (the endless pulse does not count).
  // Gives the centre of its box, scrolled into view.
  app.waitForElement = async (elementJs, { timeout = 10000 } = {}) => {
    const inspector = app.inspector ?? (await app.connectInspector());
    let last = null;
    return waitFor(
      async () => {
        const box = await inspector.evaluate(
          `(() => { const e = (${elementJs}); if (!e) return null; e.scrollIntoView({ block: 'nearest' });
            const r = e.getBoundingClientRect(); if (r.width === 0 || r.height === 0) return null;
            const moving = document.getAnimations().some((a) => a.playState === 'running' &&
              a.effect && a.effect.getComputedTiming().endTime !== Infinity);
            return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height, moving }; })()`,
        );
        const still = box && !box.moving && last && ['x', 'y', 'w', 'h'].every((k) => box[k] === last[k]);
        last = box;
        return still ? box : null;
      },
      { timeout, interval: 50, what: `the element at rest: ${elementJs}` },
    );
  };
  // Waits until the page's text includes `text`, and the page is at rest. Japanese and Chinese texts carry
  // zero-width spaces where a line may break: they are not part of the words.
  app.waitForText = (text, options) =>
    app.waitForElement(
      `document.body.innerText.replaceAll('\u200b', '').includes(${JSON.stringify(text)}) ? document.body : null`,
      options,
    );
  // Clicks, with the real pointer, the element that the page expression `elementJs` gives, once it is at rest.
  app.click = async (elementJs) => {
    const rect = await app.waitForElement(elementJs);
    const id = await app.windowId();
    const info = await x(xvfb.display, 'xwininfo', ['-id', id]);
    const left = Number(info.match(/Absolute upper-left X:\s+(-?\d+)/)[1]);
    const top = Number(info.match(/Absolute upper-left Y:\s+(-?\d+)/)[1]);
    await x(xvfb.display, 'xdotool', ['mousemove', String(Math.round(left + rect.x)), String(Math.round(top + rect.y)), 'click', '1']);
    return Date.now();
  };
  // Chooses a threshold preset in the settings panel with the real pointer, with repeat left as it is,
  // and saves: the status panel shows again. `label` is the preset's text as shown, e.g. '10s' (its name
  // says the unit in full: "10 seconds").
  app.chooseThreshold = async (label) => {
    const preset = `[...document.querySelectorAll('button[aria-pressed]')].find((b) => b.textContent.trim() === ${JSON.stringify(label)})`;
    await app.click(button(/^settings$/i));
    await app.click(preset);
    await app.waitForElement(`${preset}?.getAttribute('aria-pressed') === 'true' ? document.body : null`);
    await app.click(button(/^save changes$/i));
    await app.waitForElement(button(/^settings$/i));
  };
  // Waits until the page is at rest and has drawn two more frames, so that a screenshot shows what it shows.
  app.atRest = async () => {
    await app.waitForElement('document.body');
    await app.inspector.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))');
  };
  // Input the idle time counts: the pointer moves. Gives the time just before the move was sent, so a span
  // measured from it is at most the few milliseconds xdotool takes too long, never too short.
  app.touch = async (px = 1000, py = 700) => {
    const before = Date.now();
    await x(xvfb.display, 'xdotool', ['mousemove', String(px), String(py)]);
    return before;
  };
  app.screenshot = async (path) => {
    await x(xvfb.display, 'import', ['-window', 'root', path]);
    return path;
  };
  // A socket opened before the page is listed is never told of it (nor, here, was any later one): wait for the
  // inspector's list of pages to show it first. A socket that still hears of no page within a second is
  // closed and another one opened, until `timeout`.
  app.connectInspector = async (timeout = 10000, interval = 100) => {
    if (typeof WebSocket === 'undefined') throw new Error('run node with --experimental-websocket');
    timeout = Math.max(timeout, started + START_TIMEOUT - Date.now());
    const listed = async () =>
      (await fetch(`http://127.0.0.1:${inspectorPort}/`)
        .then((r) => r.text())
        .catch(() => '')).includes('/socket/1/1/WebPage');
    await waitFor(listed, { timeout, interval, what: 'the page in the inspector list' });
    const inspector = await waitFor(
      async () => {
        const ws = await new Promise((res) => {
          const socket = new WebSocket(`ws://127.0.0.1:${inspectorPort}/socket/1/1/WebPage`);
          socket.addEventListener('open', () => res(socket));
          socket.addEventListener('error', () => res(null));
        });
        if (!ws) return null;
        const candidate = new Inspector(ws);
        if (await Promise.race([candidate.targetReady.then(() => true), sleep(1000).then(() => false)]))
          return candidate;
        ws.close();
        return null;
      },
      { timeout, interval, what: 'an inspector target' },
    );
    app.inspector = inspector;
    // Early on the target may still show the blank page that precedes the app's: wait for a loaded page.
    await waitFor(
      () =>
        inspector
          .evaluate("location.href !== 'about:blank' && document.readyState === 'complete'")
          .catch(() => false),
      { timeout, what: "the app's page in the inspector" },
    );
    return inspector;
  };
  app.stop = async () => {
    app.inspector?.close();
    if (app.exited === null) {
      proc.kill('SIGTERM');
      await Promise.race([exitPromise, sleep(3000)]);
      if (app.exited === null) proc.kill('SIGKILL');
      await exitPromise;
    }
    await tray?.stop();
    await ownBus?.stop();
  };
  app.audio = (threshold) => audioStats(audioFile, threshold);
  app.audioBytes = () => (existsSync(audioFile) ? statSync(audioFile).size : 0);
  return app;
}

// Stops what a test started (anything with stop()), last started first.
export async function stopAll(started) {
  for (const thing of started.splice(0).reverse()) await thing.stop();
}

// A folder for XDG_CONFIG_HOME whose hoonk/settings.json holds `settings`, as an earlier run kept them.
export function configWith(settings) {
  const config = tempDir('hoonk-config-');
  mkdirSync(join(config, 'hoonk'));
  writeFileSync(join(config, 'hoonk', 'settings.json'), JSON.stringify({ version: 1, ...settings }));
  return config;
}

// A desktop session with a tray: an X server, a private session bus and a StatusNotifierWatcher with a host on
// it, each put into `started`.
export async function startTraySession(started) {
  const xvfb = await startXvfb();
  started.push(xvfb);
  const bus = await startBus();
  started.push(bus);
  const watcher = await startSniWatcher(bus);
  started.push(watcher);
  return { xvfb, bus, watcher };
}

// The app as the alarm tests start it: the settings an earlier run kept, `settings` over a 10 s threshold (or the
// folder `config` from configWith(), where other services share it), and the page's inspector connected. On the
// `xvfb` given, else on one of its own. The other options go to launchApp(); what it starts goes into `started`.
export async function launchWatching(started, { settings = {}, config, xvfb, env = {}, ...options } = {}) {
  if (!xvfb) {
    xvfb = await startXvfb();
    started.push(xvfb);
  }
  const XDG_CONFIG_HOME = config ?? configWith({ idleThreshold: 10, ...settings });
  const app = await launchApp(xvfb, { ...options, env: { XDG_CONFIG_HOME, ...env } });
  started.push(app);
  await app.connectInspector(30000);
  return app;
}

// A program run for a test, its standard output read line by line.
// With `input`, its standard input is a pipe that helper.send(line) writes to and helper.end() closes.
function startHelper(cmd, args, env, { input = false } = {}) {
  const proc = spawn(cmd, args, {
    env: { ...process.env, ...env },
    stdio: [input ? 'pipe' : 'ignore', 'pipe', 'inherit'],
  });
  const helper = { proc, lines: [] };
  helper.send = (line) => proc.stdin.write(`${line}\n`);
  helper.end = () => proc.stdin.end();
  // Sends a command line and waits for the helper's "ok" to it.
  helper.ask = async (line, timeout = 10000) => {
    const from = helper.lines.length;
    helper.send(line);
    await waitFor(() => helper.lines.slice(from).includes('ok'), { timeout, what: `${cmd} to do "${line}"` });
  };
  let rest = '';
  proc.stdout.setEncoding('utf8');
  proc.stdout.on('data', (chunk) => {
    rest += chunk;
    let nl;
    while ((nl = rest.indexOf('\n')) >= 0) {
      helper.lines.push(rest.slice(0, nl));
      rest = rest.slice(nl + 1);
    }
  });
  helper.waitForLine = (pattern, timeout = 10000) =>
    waitFor(() => helper.lines.find((l) => pattern.test(l)), { timeout, what: `${cmd} to print ${pattern}` });
  helper.stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      proc.kill('SIGTERM');
      await once(proc, 'exit').catch(() => {});
    }
  };
  return helper;
}

// A window manager's part in full-screen matters (tests/e2e/tools/x11_fake_wm.c): a film of its own, active and
// full screen until helper.ask('leave'); helper.end() closes it.
export async function startFilm(xvfb) {
  const film = startHelper(join(BUILD, 'tools', 'x11-fake-wm'), ['film'], xvfb.env, { input: true });
  film.id = (await film.waitForLine(/^active 0x[0-9a-f]+$/)).split(' ')[1];
  return film;
}

// A stand-in for GNOME's session manager's inhibitors on `bus` (tests/e2e/tools/session_manager_standin.c):
// helper.ask('inhibit 8') takes an idle inhibitor, helper.ask('release') lets every inhibitor go.
export async function startSessionManager(bus) {
  const manager = startHelper(join(BUILD, 'tools', 'session-manager-standin'), [], bus.env, { input: true });
  await manager.waitForLine(/^ready$/);
  return manager;
}

// A stand-in for KDE power management's policy agent on `bus` (tests/e2e/tools/policy_agent_standin.c):
// helper.ask('inhibit 4 <app> <reason>') takes a screen inhibition, helper.ask('release [<app>]') lets that
// application's inhibitions (or every one) go.
export async function startPolicyAgent(bus) {
  const agent = startHelper(join(BUILD, 'tools', 'policy-agent-standin'), [], bus.env, { input: true });
  await agent.waitForLine(/^ready$/);
  return agent;
}

// Puts another client's window (e.g. our own) in full-screen state and names it active.
export async function makeActiveAndFullScreen(xvfb, id) {
  await x(xvfb.display, join(BUILD, 'tools', 'x11-fake-wm'), ['full-screen', String(id)]);
}

// A stand-in StatusNotifierWatcher on `bus` (tests/e2e/tools/sni_test_watcher.c). `host: false` makes it say
// that no host shows the items it keeps; watcher.ask('host') and watcher.ask('no-host') make one come and go.
export async function startSniWatcher(bus, { host = true } = {}) {
  const watcher = startHelper(join(BUILD, 'tools', 'sni-test-watcher'), host ? [] : ['--no-host'], bus.env, {
    input: true,
  });
  await watcher.waitForLine(/^ready$/);
  // The bus name of the next item that registers (an app that starts registers once its start is done).
  watcher.registered = async (timeout = START_TIMEOUT) => (await watcher.waitForLine(/^registered /, timeout)).split(' ')[1];
  return watcher;
}

// A stand-in desktop notification server on `bus` (tests/e2e/tools/notification_standin.c): server.calls()
// gives the Notify and CloseNotification calls so far, server.ask(`invoke ${id} ${action}`) plays the user
// choosing an action. `actions: false` makes it say it takes none.
export async function startNotificationServer(bus, { actions = true } = {}) {
  const server = startHelper(join(BUILD, 'tools', 'notification-standin'), actions ? [] : ['--no-actions'], bus.env, {
    input: true,
  });
  await server.waitForLine(/^ready$/);
  server.calls = () => server.lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
  server.notified = () => server.calls().filter((c) => c.event === 'notify');
  return server;
}

// An XEmbed system tray (Debian's trayer) at the top right of the screen.
export async function startTrayer(xvfb) {
  const trayer = startHelper(
    'trayer',
    ['--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '120', '--height', '32',
     '--SetDockType', 'false', '--transparent', 'false'],
    xvfb.env,
  );
  await waitFor(async () => (await x(xvfb.display, 'xdotool', ['search', '--class', 'trayer']).catch(() => '')).trim(), {
    what: 'trayer',
  });
  return trayer;
}

// The window of an icon embedded in an XEmbed tray, by its name: { id, x, y, width, height } (absolute).
export async function findTrayIcon(xvfb, name = 'Hoonk', timeout = 10000) {
  return waitFor(
    async () => {
      const ids = (await x(xvfb.display, 'xdotool', ['search', '--name', `^${name}$`]).catch(() => ''))
        .split('\n')
        .filter(Boolean);
      for (const id of ids) {
        const info = await x(xvfb.display, 'xwininfo', ['-id', id]).catch(() => '');
        const num = (re) => Number(info.match(re)?.[1]);
        const icon = {
          id,
          x: num(/Absolute upper-left X:\s+(-?\d+)/),
          y: num(/Absolute upper-left Y:\s+(-?\d+)/),
          width: num(/Width: (\d+)/),
          height: num(/Height: (\d+)/),
        };
        if (/IsViewable/.test(info) && icon.width <= 64 && icon.height <= 64) return icon;
      }
      return null;
    },
    { timeout, what: 'the tray icon in the XEmbed tray' },
  );
}

// A stand-in for logind's session lock (tests/e2e/tools/logind_standin.c) on `systemBus`, a bus from startBus()
// that the app is given as its system bus (DBUS_SYSTEM_BUS_ADDRESS). helper.ask('lock') / helper.ask('unlock').
export async function startLogind(systemBus, { locked = false } = {}) {
  const logind = startHelper(
    join(BUILD, 'tools', 'logind-standin'),
    locked ? ['locked'] : [],
    { DBUS_SYSTEM_BUS_ADDRESS: systemBus.address },
    { input: true },
  );
  await logind.waitForLine(/^ready$/);
  return logind;
}

// A client that records from `source` until stopped: parec, as a call app records from its microphone.
function recordFrom(env, source, name = 'Zoom') {
  const proc = spawn('parec', ['-d', source, '--client-name', name, '--stream-name', 'Call'], {
    env: { ...process.env, ...env, PULSE_PROP: `application.name=${name}` },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return { proc, stop: async () => { if (proc.exitCode === null && proc.signalCode === null) { proc.kill('SIGTERM'); await once(proc, 'exit').catch(() => {}); } } };
}

// A real PulseAudio server of the test's own (Debian's pulseaudio, as root with -n and explicit modules), with a
// null sink (its monitor "null.monitor" is what a screen recorder records) and a null source ("source.null", a
// microphone), in a private runtime folder. `env` points clients at it; stop() and start() again keep the
// address, as a server that crashes and is restarted would. `mic` and `monitor` name the two sources.
export async function startPulse() {
  const runtime = tempDir('hoonk-pulse-');
  chmodSync(runtime, 0o700);
  const env = { XDG_RUNTIME_DIR: runtime, PULSE_SERVER: `unix:${join(runtime, 'pulse', 'native')}` };
  const pulse = { name: 'PulseAudio', env, proc: null, mic: 'source.null', monitor: 'null.monitor' };
  pulse.start = async () => {
    pulse.proc = spawn(
      'pulseaudio',
      [
        '--daemonize=no',
        '--exit-idle-time=-1',
        '--disallow-exit',
        '-n',
        '--load=module-native-protocol-unix',
        '--load=module-null-sink',
        '--load=module-null-source',
      ],
      { env: { ...process.env, ...env, HOME: runtime }, stdio: ['ignore', 'ignore', 'pipe'] },
    );
    pulse.proc.stderr.resume();
    await waitFor(
      async () => {
        try {
          await execFileP('pactl', ['info'], { env: { ...process.env, ...env } });
          return true;
        } catch {
          return false;
        }
      },
      { timeout: 20000, interval: 200, what: 'the PulseAudio server' },
    );
  };
  pulse.stop = async () => {
    const proc = pulse.proc;
    if (proc && proc.exitCode === null && proc.signalCode === null) {
      proc.kill('SIGKILL');
      await once(proc, 'exit').catch(() => {});
    }
  };
  pulse.record = (source, name) => recordFrom(env, source, name);
  pulse.levelMeter = (source) => startHelper(join(BUILD, 'tools', 'pulse-level-meter'), [source], env);
  await pulse.start();
  return pulse;
}

// PipeWire with WirePlumber and its pulse server, on a private runtime folder and a session bus of their own
// (WirePlumber links no stream without one): the face of startPulse. With no sound card, a virtual source is the
// microphone ("mic") and a null sink's monitor ("speakers.monitor") what a screen recorder records. Stopping ends
// all three and the bus; starting again makes the two devices again, as a new session would have them.
export async function startPipeWire() {
  const runtime = tempDir('hoonk-pipewire-');
  chmodSync(runtime, 0o700);
  const env = { XDG_RUNTIME_DIR: runtime, PULSE_SERVER: `unix:${join(runtime, 'pulse', 'native')}` };
  const server = { name: 'PipeWire', env, mic: 'mic', monitor: 'speakers.monitor', procs: [], bus: null };
  const pactl = (...args) => execFileP('pactl', args, { env: { ...process.env, ...env } });
  server.start = async () => {
    server.bus = await startBus();
    const serverEnv = { ...process.env, ...env, ...server.bus.env, HOME: runtime, DISPLAY: '' };
    const run = (cmd) => {
      const proc = spawn(cmd, [], { env: serverEnv, stdio: ['ignore', 'ignore', 'pipe'] });
      proc.stderr.resume();
      server.procs.push(proc);
    };
    run('pipewire');
    await waitFor(() => existsSync(join(runtime, 'pipewire-0')), { timeout: 20000, interval: 100, what: 'PipeWire' });
    run('wireplumber');
    run('pipewire-pulse');
    await waitFor(
      async () => {
        try {
          await pactl('info');
          return true;
        } catch {
          return false;
        }
      },
      { timeout: 20000, interval: 200, what: "PipeWire's pulse server" },
    );
    await pactl('load-module', 'module-null-sink', 'media.class=Audio/Source/Virtual', 'sink_name=mic', 'channel_map=mono');
    await pactl('load-module', 'module-null-sink', 'sink_name=speakers');
  };
  server.stop = async () => {
    for (const proc of server.procs.splice(0).reverse()) {
      if (proc.exitCode === null && proc.signalCode === null) {
        proc.kill('SIGKILL');
        await once(proc, 'exit').catch(() => {});
      }
    }
    await server.bus?.stop();
    server.bus = null;
  };
  server.record = (source, name) => recordFrom(env, source, name);
  server.levelMeter = (source) => startHelper(join(BUILD, 'tools', 'pulse-level-meter'), [source], env);
  await server.start();
  return server;
}

// msgid -> msgstr of the page's catalog for `locale` ("de_DE.UTF-8" reads ui/src/locales/de or de-DE).
export function catalogWords(locale) {
  const tag = locale ? locale.split('.')[0].replace('_', '-') : 'en';
  const file = [tag, tag.split('-')[0]]
    .map((name) => join(ROOT, 'ui/src/locales', name, 'messages.po'))
    .find((path) => existsSync(path));
  const table = new Map();
  if (file) {
    const unquote = (text) => JSON.parse(text);
    for (const block of readFileSync(file, 'utf8').split('\n\n')) {
      const id = block.match(/^msgid (".*")$/m);
      const str = block.match(/^msgstr (".*")$/m);
      if (id && str && unquote(str[1])) table.set(unquote(id[1]), unquote(str[1]));
    }
  }
  return (english) => table.get(english) ?? english;
}
