// One state, shown the same everywhere: for each state on the real app (a call through a real PulseAudio server,
// Do Not Disturb through real dconf, outside working hours, the repeat limit reached, paused from the command
// line, an alarm sounding), the panel's heading, the tray item's properties through the stand-in host (the
// picture, Status, ToolTip), `hoonk --status --json` and the D-Bus properties agree. With the window hidden the
// end of working hours still reaches the tooltip and --status; a reason of 1,000 bytes drops nothing.
// e2e: starts first (eight apps one after the other, and one waits up to 90 s for working hours to end)
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile, spawn } from 'node:child_process';
import { chmodSync } from 'node:fs';
import {
  EXE,
  configWith,
  launchWatching,
  startPulse,
  startSessionManager,
  startTraySession,
  stopAll,
  tempDir,
  waitFor,
} from './harness.mjs';

const started = [];
after(() => stopAll(started));

const ITEM = 'org.kde.StatusNotifierItem';
const CONTROL = ['io.github.hoonk.Hoonk', '/io/github/hoonk/Hoonk'];

function hoonk(args, env) {
  return new Promise((resolve) => {
    execFile(EXE, args, { env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '', ...env }, timeout: 60000 }, (error, out, err) =>
      resolve({ status: error ? (error.code ?? 1) : 0, out: out.trim(), err: err.trim() }),
    );
  });
}

function daemon(cmd, env) {
  const proc = spawn(cmd, [], { env: { ...process.env, ...env }, stdio: 'ignore' });
  return { stop: async () => { if (proc.exitCode === null) { proc.kill('SIGTERM'); await new Promise((r) => proc.once('exit', r)); } } };
}

// HH:MM, `minutes` from now, in the app's zone (UTC, set below).
const clock = (minutes) => new Date(Date.now() + minutes * 60000).toISOString().slice(11, 16);

// The real app on a desktop with a tray host; `before` may start services on its bus first.
async function start({ settings = {}, env = {}, config, before } = {}) {
  const { xvfb, bus, watcher } = await startTraySession(started);
  await before?.(bus);
  const app = await launchWatching(started, { xvfb, bus, config, settings, env: { TZ: 'UTC', ...env } });
  const service = await watcher.registered();
  const property = async (name) =>
    bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', ITEM, name);
  const env2 = { ...bus.env, TZ: 'UTC' };
  // Everything each surface says now.
  const look = async () => {
    const pixmap = await property('IconPixmap');
    const status = await hoonk(['--status', '--json'], env2);
    const dbus = await bus.call(...CONTROL, 'io.github.hoonk.Hoonk1.GetStatus');
    return {
      heading: await app.inspector.evaluate("document.querySelector('h1')?.textContent ?? ''"),
      // The 16 px picture's bytes, as hosts at scale 1 draw it.
      picture: createHash('sha256')
        .update(pixmap.match(/\(16, 16, \[(?:byte )?([^\]]*)\]\)/)?.[1] ?? '')
        .digest('hex')
        .slice(0, 12),
      iconName: (await property('IconName')).match(/<'(.*)'>/)?.[1],
      status: (await property('Status')).match(/<'(.*)'>/)?.[1],
      tooltip: (await property('ToolTip')).match(/'Hoonk', '(.*)'\)/s)?.[1],
      json: status.status === 0 ? JSON.parse(status.out) : status,
      dbusState: dbus.match(/'State': <'([^']*)'>/)?.[1],
      dbusReason: dbus.match(/'Reason': <\{'kind': <'([^']*)'>/)?.[1] ?? '',
      dbusQuietReason: dbus.match(/'QuietReason': <'([^']*)'>/)?.[1],
    };
  };
  return { app, bus, look, env: env2 };
}

// The picture of each look, as the first rows find it: watching and sounding share the application's icon.
const pictures = {};

const rows = [
  {
    name: 'an alarm sounding',
    settings: { idleThreshold: 3, isRepeatEnabled: true },
    act: async ({ app }) => app.touch(),
    state: 'sounding',
    heading: 'Alarm Sounding',
    sni: 'NeedsAttention',
    tooltip: /^Alarm sounded \d+ times?$/,
    picture: 'normal',
  },
  {
    name: 'in a call',
    pulse: true,
    act: async ({ pulse }) => {
      const call = pulse.record('source.null', 'Zoom');
      started.push(call);
    },
    state: 'quiet',
    reason: 'call',
    heading: 'Quiet for Now',
    sni: 'Active',
    tooltip: /^Quiet: in a call \(Zoom\)$/,
    picture: 'quiet',
  },
  {
    name: 'Do Not Disturb',
    dconf: true,
    settings: { quietWhileDoNotDisturb: true },
    act: async ({ tool }) => tool('gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'false']),
    state: 'quiet',
    reason: 'dnd',
    heading: 'Quiet for Now',
    sni: 'Active',
    tooltip: /^Quiet: Do Not Disturb$/,
    picture: 'quiet',
  },
  {
    name: 'outside working hours',
    settings: () => ({ workingHours: { enabled: true, days: Array.from({ length: 7 }, () => [{ start: clock(120), end: clock(150) }]) } }),
    state: 'quiet',
    reason: 'outside-hours',
    heading: 'Quiet for Now',
    sni: 'Active',
    tooltip: /^Quiet: outside working hours until (\w{3} )?\d\d:\d\d$/,
    picture: 'quiet',
  },
  {
    name: 'the repeat limit reached',
    settings: { idleThreshold: 2, isRepeatEnabled: true, repeatLimit: 3 },
    act: async ({ app }) => app.touch(),
    state: 'quiet',
    reason: 'repeat-limit',
    heading: 'Quiet for Now',
    sni: 'Active',
    tooltip: /^Quiet: stopped after 3 alarms$/,
    picture: 'quiet',
  },
  {
    name: 'paused from the command line',
    act: async ({ env }) => assert.equal((await hoonk(['--pause', '30m'], env)).status, 0),
    state: 'paused',
    heading: 'System Paused',
    sni: 'Active',
    tooltip: /^Paused until \d\d:\d\d$/,
    picture: 'paused',
  },
];

for (const row of rows) {
  test(`${row.name}: the panel, the tray, --status --json and D-Bus agree`, { timeout: 120000 }, async () => {
    const env = {};
    let pulse;
    let tool;
    let config;
    const settings = typeof row.settings === 'function' ? row.settings() : (row.settings ?? {});
    if (row.pulse) {
      pulse = await startPulse();
      started.push(pulse);
      Object.assign(env, pulse.env);
    }
    if (row.dconf) {
      config = configWith({ idleThreshold: 10, ...settings });
      const runtime = tempDir('hoonk-runtime-');
      chmodSync(runtime, 0o700);
      Object.assign(env, { XDG_RUNTIME_DIR: runtime, GSETTINGS_BACKEND: 'dconf' });
    }
    const before = async (bus) => {
      if (!row.dconf) return;
      const busEnv = { ...bus.env, ...env, XDG_CONFIG_HOME: config };
      started.push(daemon('/usr/libexec/dconf-service', busEnv));
      tool = (cmd, args) =>
        new Promise((resolve, reject) =>
          execFile(cmd, args, { env: { ...process.env, ...busEnv } }, (error, out) => (error ? reject(error) : resolve(out))),
        );
      await waitFor(async () => tool('gsettings', ['set', 'org.gnome.desktop.notifications', 'show-banners', 'true']).then(() => true, () => false), {
        what: 'dconf to answer',
      });
    };
    const session = await start({ settings, env, config, before });
    // Watching first: the page has settled.
    if (row.state !== 'quiet' || row.reason !== 'outside-hours')
      await waitFor(
        async () => {
          // At the machine: a short threshold must not run out before the row begins.
          await session.app.touch();
          return (await session.look()).json.state === 'watching';
        },
        { timeout: 30000, what: 'watching at start' },
      );
    await row.act?.({ ...session, pulse, tool });
    const seen = await waitFor(
      async () => {
        const now = await session.look();
        // The panel too: the back end may hear the state while the splash still shows.
        return now.json.state === row.state &&
          now.dbusState === row.state &&
          now.status === row.sni &&
          row.tooltip.test(now.tooltip ?? '') &&
          now.heading.includes(row.heading)
          ? now
          : null;
      },
      { timeout: 40000, interval: 300, what: `${row.name}: every surface to say ${row.state}` },
    ).catch(async (error) => {
      console.log(JSON.stringify(await session.look()));
      throw error;
    });
    // Read once more now that every surface has said it: each property above was read at its own moment.
    const settled = await session.look();
    assert.equal(settled.json.state, seen.json.state);
    seen.picture = settled.picture;
    console.log(`${row.name}: ${JSON.stringify({ ...seen, json: { state: seen.json.state, reason: seen.json.reason, text: seen.json.text, tooltip: seen.json.tooltip } })}`);
    assert.ok(seen.heading.includes(row.heading), `the panel's heading "${seen.heading}"`);
    assert.equal(seen.json.reason?.kind ?? '', row.reason ?? '');
    assert.equal(seen.dbusReason, row.reason ?? '');
    assert.equal(seen.json.class, row.state);
    assert.equal(seen.json.tooltip.startsWith(seen.tooltip.replace(/: idle for .*/, '')), true, `--status "${seen.json.tooltip}" and the tooltip "${seen.tooltip}"`);
    if (row.state === 'quiet') assert.equal(`Quiet: ${seen.dbusQuietReason}`, seen.tooltip);
    assert.equal(seen.iconName, '', 'no themed icon in a build folder: hosts draw the pixmaps');
    pictures[row.picture] ??= seen.picture;
    assert.equal(seen.picture, pictures[row.picture], `the ${row.picture} picture, as before`);
    const distinct = new Set(Object.values(pictures));
    assert.equal(distinct.size, Object.keys(pictures).length, `each look its own picture: ${JSON.stringify(pictures)}`);
  });
}

// The window closed to the tray: the page nobody sees still notices working hours end, and the tooltip and --status
// follow within a tick.
test('with the window hidden, the end of working hours changes the tooltip and --status', { timeout: 200000 }, async () => {
  const end = new Date(Date.now() + 90000);
  const hhmm = end.toISOString().slice(11, 16);
  const { app, look } = await start({
    // No alarm in the while: the tooltip changes for the end of the hours alone.
    settings: { idleThreshold: 3600, workingHours: { enabled: true, days: Array.from({ length: 7 }, () => [{ start: clock(-60), end: hhmm }]) } },
  });
  await app.waitViewable(true, 30000);
  await app.closeWindow();
  await app.waitViewable(false);
  assert.equal((await look()).tooltip, 'Watching');
  const seen = await waitFor(
    async () => {
      const now = await look();
      return now.json.state === 'quiet' ? now : null;
    },
    { timeout: 170000, interval: 1000, what: 'outside working hours after the range ends' },
  );
  const late = (Date.now() - Date.parse(`${end.toISOString().slice(0, 11)}${hhmm}:00Z`)) / 1000;
  console.log(`hidden: "${seen.tooltip}" ${late.toFixed(1)} s after the range ended`);
  assert.match(seen.tooltip, /^Quiet: outside working hours until /);
  assert.equal(seen.json.reason.kind, 'outside-hours');
  assert.match(seen.json.tooltip, /^Quiet: outside working hours until /);
  assert.ok(late < 5, `noticed ${late} s after the end`);
});

// An application's own words of 1,000 bytes (an inhibitor's reason): the state still reaches every surface, the
// tooltip is cut where it is drawn, and a pause and --resume from the command line still work.
test('a quiet reason of 1,000 bytes: the pause state, --resume and the tooltip still work', { timeout: 120000 }, async () => {
  const { xvfb, bus, watcher } = await startTraySession(started);
  const manager = await startSessionManager(bus);
  started.push(manager);
  await launchWatching(started, { xvfb, bus, env: { TZ: 'UTC' } });
  const service = await watcher.registered();
  const env = { ...bus.env, TZ: 'UTC' };
  const tooltip = async () =>
    (await bus.call(service, '/StatusNotifierItem', 'org.freedesktop.DBus.Properties.Get', ITEM, 'ToolTip')).match(/'Hoonk', '(.*)'\)/s)?.[1];
  const reason = 'Playing a very long video '.repeat(40).slice(0, 1000);
  assert.equal(Buffer.byteLength(reason), 1000);
  await manager.ask(`inhibit 8 org.example.Player ${reason}`);
  const quiet = await waitFor(
    async () => {
      const status = await hoonk(['--status', '--json'], env);
      const json = status.status === 0 ? JSON.parse(status.out) : null;
      return json?.state === 'quiet' ? json : null;
    },
    { timeout: 30000, what: 'quiet under the long reason' },
  );
  assert.equal(quiet.reason.detail, reason, '--json keeps the whole text');
  const cut = await tooltip();
  assert.ok(cut.endsWith('…') && [...cut].length <= 120, `the tooltip is cut: ${cut.length} chars`);

  assert.equal((await hoonk(['--pause', '30m'], env)).status, 0);
  await waitFor(async () => /^Paused until /.test(await tooltip()), { what: 'the tooltip to say the pause' });
  const resumed = await hoonk(['--resume'], env);
  assert.equal(resumed.status, 0, resumed.err);
  await waitFor(async () => (await tooltip()).startsWith('Quiet: '), { what: 'the tooltip back to the reason' });
  assert.match((await hoonk(['--status'], env)).out, /^Quiet: /);
});
