// The real Wayland compositors of the desktops Hoonk runs on, headless, for end-to-end tests: GNOME's Mutter,
// KDE's KWin and Sway. Each gets a private session bus and a fresh 0700 runtime folder; nothing of a desktop
// session on this machine is used or touched. Each can play the user (input the compositor counts), and the
// real Hoonk is started on it with GDK's Wayland back end and no X display.
// Needs: mutter, kwin-wayland, sway (scripts/setup installs them), setpriv (util-linux), gdbus, and the
// wayland-idle-poke tool (tests/e2e/tools).
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import {
  chmodSync,
  chownSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { BUILD, launchApp, startBus, tempDir, waitFor, sleep } from './harness.mjs';

const execFileP = promisify(execFile);

// Where a program is, or null.
function which(program) {
  for (const dir of (process.env.PATH ?? '/usr/bin:/bin').split(':')) {
    if (dir && existsSync(join(dir, program))) return join(dir, program);
  }
  return null;
}

// Why a compositor cannot be tried on this machine at all (for test `skip`), or null when it can.
export function unavailable(kind) {
  const program = { mutter: 'mutter', kwin: 'kwin_wayland', sway: 'sway' }[kind];
  if (!which(program)) return `${program} is not installed (scripts/setup installs it)`;
  if (kind === 'sway' && process.getuid() === 0 && !which('setpriv'))
    return 'Sway refuses to run as root and setpriv (util-linux) is missing to run it as another user';
  return null;
}

// A fresh runtime folder, mode 0700, owned by `uid` (the compositor's user).
function runtimeDir(uid = process.getuid()) {
  const dir = tempDir('hoonk-xdg-');
  chmodSync(dir, 0o700);
  if (uid !== process.getuid()) chownSync(dir, uid, uid);
  return dir;
}

// Starts `cmd` in a process group of its own (compositors start helpers of their own), its output kept.
function startCompositor(cmd, args, env) {
  const proc = spawn(cmd, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  for (const stream of [proc.stdout, proc.stderr]) {
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => log.push(chunk));
  }
  const exited = once(proc, 'exit');
  return {
    proc,
    log: () => log.join(''),
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        try {
          process.kill(-proc.pid, 'SIGTERM');
        } catch {}
        await Promise.race([exited, sleep(5000)]);
        try {
          process.kill(-proc.pid, 'SIGKILL');
        } catch {}
      }
    },
  };
}

// Waits for the compositor's socket in `dir`; throws with its log when it ends first.
async function waitForSocket(compositor, dir, name, what) {
  await waitFor(
    () => {
      if (compositor.proc.exitCode !== null || compositor.proc.signalCode !== null)
        throw new Error(`${what} ended before it listened:\n${compositor.log().slice(-2000)}`);
      const found = name
        ? existsSync(join(dir, name)) && name
        : readdirSync(dir).find((f) => /^wayland-\d+$/.test(f));
      return found ?? null;
    },
    { timeout: 20000, interval: 100, what: `${what}'s Wayland socket` },
  ).catch((e) => {
    throw new Error(`${e.message}\n${compositor.log().slice(-2000)}`);
  });
  return join(dir, name ?? readdirSync(dir).find((f) => /^wayland-\d+$/.test(f)));
}

// Environment of a process of ours on the desktop: its bus, no X display unless XWayland runs.
function desktopEnv(bus, runtime, extra = {}) {
  const env = { ...process.env, ...bus.env, XDG_RUNTIME_DIR: runtime, ...extra };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

// Input the compositor counts, through org_kde_kwin_idle's simulated activity (KWin counts it for the whole
// seat): a client that stays connected, so that each poke costs one round trip.
async function startPoker(socket, env) {
  const proc = spawn(join(BUILD, 'tools', 'wayland-idle-poke'), [], {
    env: { ...env, WAYLAND_DISPLAY: socket },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = [];
  let rest = '';
  proc.stdout.setEncoding('utf8');
  proc.stdout.on('data', (chunk) => {
    rest += chunk;
    let nl;
    while ((nl = rest.indexOf('\n')) >= 0) {
      lines.push(rest.slice(0, nl));
      rest = rest.slice(nl + 1);
    }
  });
  await waitFor(() => lines.includes('ready'), { what: 'the input client to connect' });
  return {
    // Gives the time just before the input was sent.
    async input() {
      const from = lines.length;
      const before = Date.now();
      proc.stdin.write('poke\n');
      await waitFor(() => lines.slice(from).includes('ok'), { interval: 5, what: 'the simulated input' });
      return before;
    },
    stop() {
      proc.stdin.end();
      proc.kill('SIGTERM');
    },
  };
}

// GNOME's compositor. `x11`: with XWayland (Mutter then manages X windows too; its display and the file of its
// authorization in `x11Display` and `xauthority`).
// Input: the IdleMonitor's ResetIdletime, which Mutter honours only with MUTTER_DEBUG_RESET_IDLETIME set.
export async function startMutter({ x11 = false } = {}) {
  const bus = await startBus();
  const runtime = runtimeDir();
  const displayFile = join(runtime, 'x11-display');
  const args = ['--headless', '--wayland', '--virtual-monitor', '1280x800', '--wayland-display', 'wayland-hoonk'];
  // Without --no-x11, a command after "--" runs once XWayland is up, with DISPLAY and XAUTHORITY set: it tells
  // us which.
  if (x11) args.push('--', 'sh', '-c', `echo "$DISPLAY $XAUTHORITY" > ${displayFile}.new; mv ${displayFile}.new ${displayFile}; exec sleep 86400`);
  else args.push('--no-x11');
  const mutter = startCompositor('mutter', args, desktopEnv(bus, runtime, { MUTTER_DEBUG_RESET_IDLETIME: '1' }));
  const socket = await waitForSocket(mutter, runtime, 'wayland-hoonk', 'Mutter');
  await waitFor(
    () =>
      bus
        .call('org.gnome.Mutter.IdleMonitor', '/org/gnome/Mutter/IdleMonitor/Core', 'org.gnome.Mutter.IdleMonitor.GetIdletime')
        .then(() => true)
        .catch(() => false),
    { timeout: 20000, what: "Mutter's idle monitor on the bus" },
  );
  const [x11Display, xauthority] = x11
    ? (
        await waitFor(() => existsSync(displayFile) && readFileSync(displayFile, 'utf8').trim(), {
          timeout: 20000,
          what: 'XWayland',
        })
      ).split(' ')
    : [null, null];
  return {
    name: 'Mutter',
    bus,
    runtime,
    socket,
    x11Display,
    xauthority,
    log: mutter.log,
    async input() {
      const before = Date.now();
      await bus.call(
        'org.gnome.Mutter.IdleMonitor',
        '/org/gnome/Mutter/IdleMonitor/Core',
        'org.gnome.Mutter.IdleMonitor.ResetIdletime',
      );
      return before;
    },
    async stop() {
      await mutter.stop();
      await bus.stop();
      rmSync(runtime, { recursive: true, force: true });
    },
  };
}

// KDE's compositor. The packaged binary carries a file capability (cap_sys_resource) that a container may not
// grant; a copy without it runs the same.
export async function startKwin() {
  const bus = await startBus();
  const runtime = runtimeDir();
  const binDir = tempDir('hoonk-kwin-');
  const kwin = join(binDir, 'kwin_wayland');
  copyFileSync(which('kwin_wayland'), kwin);
  chmodSync(kwin, 0o755);
  const compositor = startCompositor(
    kwin,
    ['--virtual', '--no-lockscreen', '--width', '1280', '--height', '800', '--socket', 'wayland-hoonk'],
    desktopEnv(bus, runtime),
  );
  const socket = await waitForSocket(compositor, runtime, 'wayland-hoonk', 'KWin');
  const poker = await startPoker(socket, desktopEnv(bus, runtime));
  return {
    name: 'KWin',
    bus,
    runtime,
    socket,
    log: compositor.log,
    input: poker.input,
    async stop() {
      poker.stop();
      await compositor.stop();
      await bus.stop();
      rmSync(runtime, { recursive: true, force: true });
      rmSync(binDir, { recursive: true, force: true });
    },
  };
}

// Sway refuses to run as root: as root, it runs as a throwaway user of its own (no account needed), in a
// runtime folder that user owns; our clients, root, reach its sockets by their full paths. Input: the pointer
// moved through Sway's IPC (`seat seat0 cursor move`), which Sway counts as activity on the seat; Sway 1.7's
// simulate_user_activity only restarts the asking client's own timeout.
export async function startSway() {
  const bus = await startBus();
  const asRoot = process.getuid() === 0;
  const uid = asRoot ? 47000 + (process.pid % 1000) : process.getuid();
  const runtime = runtimeDir(uid);
  const home = tempDir('hoonk-sway-');
  chmodSync(home, 0o755);
  const config = join(home, 'config');
  writeFileSync(config, 'xwayland disable\n');
  chmodSync(config, 0o644);
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    WLR_BACKENDS: 'headless',
    WLR_RENDERER: 'pixman',
    WLR_LIBINPUT_NO_DEVICES: '1',
  };
  const [cmd, args] = asRoot
    ? ['setpriv', [`--reuid=${uid}`, `--regid=${uid}`, '--clear-groups', 'sway', '-c', config]]
    : ['sway', ['-c', config]];
  const sway = startCompositor(cmd, args, env);
  const socket = await waitForSocket(sway, runtime, null, 'Sway');
  // Our own processes keep a runtime folder of their own, where a link leads to Sway's socket: WebKit's
  // sandbox lends the web process the socket named by WAYLAND_DISPLAY in XDG_RUNTIME_DIR, never a full path.
  const clientRuntime = runtimeDir();
  symlinkSync(socket, join(clientRuntime, basename(socket)));
  const ipc = await waitFor(() => readdirSync(runtime).find((f) => f.startsWith('sway-ipc.')), {
    what: "Sway's IPC socket",
  });
  let step = 1;
  return {
    name: 'Sway',
    bus,
    runtime: clientRuntime,
    socket,
    log: sway.log,
    async input() {
      const before = Date.now();
      step = -step;
      await execFileP('swaymsg', ['-s', join(runtime, ipc), '--', 'seat', 'seat0', 'cursor', 'move', String(step), '0']);
      return before;
    },
    // A command or query of Sway's IPC (`swaymsg`); its standard output.
    async swaymsg(...args) {
      const { stdout } = await execFileP('swaymsg', ['-s', join(runtime, ipc), ...args]);
      return stdout;
    },
    async stop() {
      await sway.stop();
      await bus.stop();
      for (const dir of [runtime, clientRuntime, home]) rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const startDesktop = { mutter: startMutter, kwin: startKwin, sway: startSway };

// The real Hoonk on `desktop` with GDK's Wayland back end and no X display, its settings written first.
export function launchOnWayland(desktop, settings, options = {}) {
  const config = tempDir('hoonk-config-');
  mkdirSync(join(config, 'hoonk'));
  writeFileSync(join(config, 'hoonk', 'settings.json'), JSON.stringify({ version: 1, ...settings }));
  return launchApp(
    { env: {}, display: null },
    {
      bus: desktop.bus,
      ...options,
      env: {
        GDK_BACKEND: 'wayland',
        WAYLAND_DISPLAY: basename(desktop.socket),
        XDG_RUNTIME_DIR: desktop.runtime,
        XDG_CONFIG_HOME: config,
        DISPLAY: null,
        ...options.env,
      },
    },
  );
}

// The alarm's console line, and the alarms an app has sounded since line `mark`.
export const ALARM = 'Audio starting... 🔈';
export const alarmsSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === ALARM);
