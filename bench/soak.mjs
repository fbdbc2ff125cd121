// Soak: the real app left alone for a long stretch with a 10 s threshold and repeat on, closed to the tray as
// it spends most of a day. Every multiple of 10 s of idle time must sound exactly one alarm (none lost, none
// doubled), and memory must stay flat.
//
//   node --experimental-websocket bench/soak.mjs [--minutes 10] [--shown]
//
// Prints the alarms and how late each came after its multiple, and the tree's RSS, PSS and USS with their
// growth per hour (least squares over the samples after the first minute). Exits with 1 when an alarm was
// lost or doubled, or the app ended; memory and lateness are figures, not verdicts.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, sleep, EXE } from '../tests/e2e/harness.mjs';
import { treeMemory, slope, mb } from './lib/proctree.mjs';

const { values: opts } = parseArgs({
  options: {
    minutes: { type: 'string', default: '10' },
    shown: { type: 'boolean', default: false },
  },
});
const THRESHOLD_S = 10;
const seconds = Math.round(Number(opts.minutes) * 60);
if (!(seconds >= 30)) throw new Error('--minutes must be at least 0.5');

const xvfb = await startXvfb();
const app = await launchApp(xvfb, { trayHost: true });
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
      `${seconds} s untouched from ${new Date(lastInput).toISOString()}`,
  );

  // Ends halfway between two multiples, so no alarm is in flight when the count is made.
  const end = lastInput + (Math.ceil(seconds / THRESHOLD_S) * THRESHOLD_S + THRESHOLD_S / 2) * 1000;
  const samples = [];
  let nextReport = Date.now() + 60000;
  while (Date.now() < end && app.exited === null) {
    const m = treeMemory(app.proc.pid);
    samples.push({ t: (Date.now() - lastInput) / 1000, ...m });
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
  await xvfb.stop();
}
console.log(failed ? 'soak: FAILED' : 'soak: ok');
process.exit(failed ? 1 : 0);
