// Soak: the real app left alone for a long stretch with a 10 s threshold and repeat on, closed to the tray as
// it spends most of a day. Every multiple of 10 s of idle time must sound exactly one alarm (none lost, none
// doubled), and CPU and memory must stay flat.
//
//   node --experimental-websocket bench/soak.mjs [--minutes 10] [--shown] [--sound-server none|pulse]
//                                                [--window 10]
//
// --sound-server: none (the default) leaves no sound server to be reached, as on a machine with plain ALSA,
// a minimal session, or a server not up yet; pulse starts a real PulseAudio server of its own for the app (the
// alarms still go to SDL's disk driver: the server is there for the watch that follows calls).
//
// Prints, for each window of --window minutes (10 by default): the alarms expected (multiples of the
// threshold in it) and heard (their "Audio starting" lines: the sound started on the output), the CPU of the
// whole tree and of the app's own process, in % of a core, and its USS, PSS and RSS (means of the samples).
// Then the alarms and how late each came after its multiple, the sound written to the output, and the tree's
// memory growth per hour (least squares over the samples after the first minute). Exits with 1 when an alarm
// was lost or doubled, or the app ended; CPU, memory and lateness are figures, not verdicts.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, startPulse, sleep, EXE } from '../tests/e2e/harness.mjs';
import { treeMemory, slope, mb, TreeCounter } from './lib/proctree.mjs';

const { values: opts } = parseArgs({
  options: {
    minutes: { type: 'string', default: '10' },
    shown: { type: 'boolean', default: false },
    'sound-server': { type: 'string', default: 'none' },
    window: { type: 'string', default: '10' },
  },
});
const THRESHOLD_S = 10;
const seconds = Math.round(Number(opts.minutes) * 60);
if (!(seconds >= 30)) throw new Error('--minutes must be at least 0.5');
const windowS = Math.round(Number(opts.window) * 60);
if (!(windowS >= 60)) throw new Error('--window must be at least 1 (minute)');
const server = opts['sound-server'];
if (server !== 'none' && server !== 'pulse') throw new Error('--sound-server is none or pulse');

// The bytes of one second of SDL's disk output (S16LE, stereo, 44100 Hz).
const AUDIO_BYTES_PER_SECOND = 44100 * 4;

const xvfb = await startXvfb();
const pulse = server === 'pulse' ? await startPulse() : null;
// No server: nothing where libpulse looks (the app's own fresh runtime folder), and no address handed down.
const serverEnv = pulse ? { PULSE_SERVER: pulse.env.PULSE_SERVER } : { PULSE_SERVER: null };
const app = await launchApp(xvfb, { trayHost: true, env: serverEnv });
let failed = false;
try {
  await app.waitViewable(true, 15000);
  await sleep(500);
  await app.chooseThreshold('10s');
  const lastInput = await app.touch();
  const mark = app.mark();
  if (!opts.shown) {
    await app.closeWindow();
    await app.waitViewable(false);
  }
  console.log(
    `soak: ${EXE}, threshold ${THRESHOLD_S} s, repeat on, window ${opts.shown ? 'shown' : 'hidden'}, ` +
      `sound server ${pulse ? 'PulseAudio' : 'none'}, ${seconds} s untouched from ${new Date(lastInput).toISOString()}`,
  );

  // Ends halfway between two multiples, so no alarm is in flight when the count is made.
  const end = lastInput + (Math.ceil(seconds / THRESHOLD_S) * THRESHOLD_S + THRESHOLD_S / 2) * 1000;
  const samples = [];
  const heardAt = () =>
    app.lines
      .slice(mark)
      .filter((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈')
      .map((l) => (l.at - lastInput) / 1000);
  // One window of the run: its CPU counter, and the memory samples and alarms that fall in it.
  const windows = [];
  const openWindow = (from) => {
    const counter = new TreeCounter(app.proc.pid);
    counter.sample();
    windows.push({ from, to: from + windowS, counter, samples: [] });
  };
  const closeWindow = (w, to) => {
    w.counter.sample();
    w.to = to;
    const cpu = w.counter.result();
    const own = cpu.perProcess.find((p) => p.name === 'hoonk')?.cpuPercent ?? 0;
    const expected = Math.floor(w.to / THRESHOLD_S) - Math.floor(w.from / THRESHOLD_S);
    const heard = heardAt().filter((t) => t >= w.from && t < w.to).length;
    const mean = (key) => w.samples.reduce((sum, m) => sum + mb(m[key]), 0) / Math.max(1, w.samples.length);
    console.log(
      `  ${Math.round(w.from)}–${Math.round(w.to)} s: alarms expected ${expected}, heard ${heard}; ` +
        `CPU ${cpu.cpuPercent.toFixed(2)} % of a core (the app's process ${own.toFixed(2)} %); ` +
        `USS ${mean('uss').toFixed(1)} MB, PSS ${mean('pss').toFixed(1)} MB, RSS ${mean('rss').toFixed(1)} MB`,
    );
    w.closed = true;
  };
  openWindow((Date.now() - lastInput) / 1000);
  let nextReport = Date.now() + 60000;
  while (Date.now() < end && app.exited === null) {
    const m = treeMemory(app.proc.pid);
    const t = (Date.now() - lastInput) / 1000;
    samples.push({ t, ...m });
    let current = windows.at(-1);
    if (t >= current.to) {
      closeWindow(current, current.to);
      openWindow(current.to);
      current = windows.at(-1);
    }
    current.counter.sample();
    current.samples.push(m);
    if (Date.now() >= nextReport) {
      nextReport += 60000;
      const alarms = app.lines.slice(mark).filter((l) => l.text === 'Audio starting... 🔈').length;
      console.log(
        `  ${Math.round(samples.at(-1).t)} s: ${alarms} alarms, RSS ${mb(m.rss).toFixed(1)} MB, ` +
          `PSS ${mb(m.pss).toFixed(1)} MB, USS ${mb(m.uss).toFixed(1)} MB`,
      );
    }
    await sleep(Math.min(10000, Math.max(0, end - Date.now())));
  }
  if (app.exited !== null) {
    console.log(`FAIL: the app ended: ${JSON.stringify(app.exited)}`);
    failed = true;
  }
  const idleAtEnd = (Date.now() - lastInput) / 1000;
  if (!windows.at(-1).closed && app.exited === null) closeWindow(windows.at(-1), idleAtEnd);
  const after = app.lines.slice(mark);
  const alarms = after.filter((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈');
  const plays = after.filter((l) => l.stream === 'out' && l.text.startsWith('Told to Play: '));
  const expected = Math.floor(idleAtEnd / THRESHOLD_S);

  // The k-th alarm belongs to the multiple k * threshold: it must come at or after it and before the next.
  const times = alarms.map((l) => (l.at - lastInput) / 1000);
  const slots = new Map();
  for (const t of times) {
    const k = Math.floor(t / THRESHOLD_S);
    slots.set(k, (slots.get(k) ?? 0) + 1);
  }
  const lost = [];
  const doubled = [];
  for (let k = 1; k <= expected; k++) {
    const n = slots.get(k) ?? 0;
    if (n === 0) lost.push(k * THRESHOLD_S);
    if (n > 1) doubled.push(k * THRESHOLD_S);
  }
  const early = times.filter((t) => t < THRESHOLD_S);
  const late = times.map((t) => t - Math.floor(t / THRESHOLD_S) * THRESHOLD_S);
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  const sorted = [...late].sort((a, b) => a - b);
  const pct = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;

  console.log(`alarms: ${alarms.length} (expected ${expected}: multiples of ${THRESHOLD_S} s in ${idleAtEnd.toFixed(1)} s)`);
  console.log(`  "Told to Play" lines: ${plays.length}`);
  // SDL's disk driver starts its file afresh at each opening of the output: it holds the last alarm's sound.
  const lastSound = app.audio();
  console.log(
    `  the last alarm at the output: ${(lastSound.bytes / AUDIO_BYTES_PER_SECOND).toFixed(1)} s written, ` +
      `${lastSound.loudSeconds.toFixed(1)} s of it audible, peak ${lastSound.peak}`,
  );
  console.log(
    `  lateness after each multiple (line seen by the bench): median ${pct(50).toFixed(2)} s, ` +
      `p99 ${pct(99).toFixed(2)} s, max ${Math.max(...late).toFixed(2)} s`,
  );
  if (gaps.length)
    console.log(`  spacing: min ${Math.min(...gaps).toFixed(2)} s, max ${Math.max(...gaps).toFixed(2)} s`);
  if (lost.length || doubled.length || early.length || plays.length !== alarms.length) {
    console.log(`FAIL: lost at ${lost.join(', ') || '-'}; doubled at ${doubled.join(', ') || '-'}; early ${early.length}`);
    failed = true;
  }
  // What the watch that follows calls said of the sound server: nothing where it connected, a wait without one.
  const serverLines = app.lines.filter((l) => /^Sound server: /.test(l.text)).map((l) => l.text);
  console.log(`sound server lines: ${serverLines.length}${serverLines.length ? `, first: ${serverLines[0]}` : ''}`);
  const errors = app.err().filter((l) => !/^CRITICAL: +(Writing to file|You are using the SDL disk)/.test(l));
  if (errors.length) console.log(`stderr lines: ${errors.length}, first: ${errors.slice(0, 3).join(' | ')}`);

  const steady = samples.filter((s) => s.t >= 60);
  const use = steady.length >= 3 ? steady : samples;
  for (const key of ['rss', 'pss', 'uss']) {
    const ys = use.map((s) => mb(s[key]));
    const perHour = slope(use.map((s) => s.t / 3600), ys);
    console.log(
      `${key.toUpperCase()}: first ${ys[0].toFixed(1)} MB, last ${ys.at(-1).toFixed(1)} MB, ` +
        `min ${Math.min(...ys).toFixed(1)}, max ${Math.max(...ys).toFixed(1)}, growth ${perHour >= 0 ? '+' : ''}${perHour.toFixed(2)} MB/hour ` +
        `(${use.length} samples from ${Math.round(use[0].t)} s)`,
    );
  }
  const last = samples.at(-1);
  console.log(
    `processes: ${last.perProcess.map((p) => `${p.comm} ${mb(p.pss).toFixed(1)} MB PSS`).join(', ')}`,
  );
} catch (error) {
  console.log(`FAIL: ${error.stack ?? error}`);
  failed = true;
} finally {
  await app.stop();
  await pulse?.stop();
  await xvfb.stop();
}
console.log(failed ? 'soak: FAILED' : 'soak: ok');
process.exit(failed ? 1 : 0);
