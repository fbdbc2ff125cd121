// Footprint of the real app against a bare WebKitGTK window, over the whole process tree (the app and every
// WebKit child): USS (Private_Clean + Private_Dirty, the figure that does not depend on what else runs), PSS
// and RSS, the CPU used as % of one core, and context switches per minute summed over every thread.
//
//   node --experimental-websocket bench/footprint.mjs [--seconds 60] [--settle 10] [--states shown,hidden,paused]
//        [--baselines default,no-dmabuf,ticking,clock] [--no-inspector] [--env NAME=value ...] [--screenshot shown.png]
//        [--check]
//
// The app's states, one after the other in one run: window shown with the monitor running; closed to the tray
// (hidden) with the monitor running; monitoring paused (paused from the panel, then closed to the tray). The
// baselines: bench/baseline/bare_webview.c with WebKit's defaults; the same with the DMA-BUF renderer off (as
// the app runs); and "ticking", the floor of any page that works once a second: the same window, DMA-BUF
// renderer off, hidden, hidden-page timer throttling off, its page running a 1000 ms timer that does nothing; and
// "clock", the floor of a window that shows a changing line: the same window, DMA-BUF renderer off, shown, its
// page writing the time into one line of text once a second. Memory is the mean of samples taken every 5 s; CPU
// and switches are totals over the stretch. The pointer moves before each stretch, so the default 3 min
// threshold is never reached.
//
// The always-on targets are ratios to the baselines of the same run (absolute figures move with the machine):
// closed to the tray, CPU ≤ 1.1× and switches ≤ 1.3× "ticking", USS ≤ 1.1× "ticking"; paused, CPU ≤ "ticking";
// shown, CPU and switches ≤ 1.5× "clock". Each prints "met" or "NOT MET"; --check exits 1 when one is not met.
// --no-inspector starts the app without WebKit's remote inspector (the pause button is then found from a
// first run's layout and the paused state is skipped).
import { parseArgs } from 'node:util';
import { join } from 'node:path';
import { startXvfb, launchApp, sleep, button, BUILD, EXE } from '../tests/e2e/harness.mjs';
import { TreeCounter, treeMemory, mb } from './lib/proctree.mjs';

const { values: opts } = parseArgs({
  options: {
    seconds: { type: 'string', default: '60' },
    settle: { type: 'string', default: '10' },
    states: { type: 'string', default: 'shown,hidden,paused' },
    baselines: { type: 'string', default: 'default,no-dmabuf,ticking,clock' },
    'no-inspector': { type: 'boolean', default: false },
    env: { type: 'string', multiple: true, default: [] },
    screenshot: { type: 'string' },
    check: { type: 'boolean', default: false },
  },
});
const SECONDS = Number(opts.seconds);
const SETTLE = Number(opts.settle);
const states = opts.states.split(',').filter(Boolean);
const baselines = opts.baselines === 'none' ? [] : opts.baselines.split(',').filter(Boolean);
const extraEnv = Object.fromEntries(opts.env.map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]));

async function measure(pid) {
  const counter = new TreeCounter(pid);
  const memory = [];
  counter.sample();
  const start = Date.now();
  for (let i = 1; Date.now() - start < SECONDS * 1000; i++) {
    await sleep(Math.max(0, start + i * 1000 - Date.now()));
    counter.sample();
    if (i % 5 === 0) memory.push(treeMemory(pid));
  }
  const mean = (key) => memory.reduce((a, m) => a + m[key], 0) / memory.length;
  return {
    ...counter.result(),
    uss: mb(mean('uss')),
    pss: mb(mean('pss')),
    rss: mb(mean('rss')),
    processes: memory.at(-1).perProcess.map((p) => `${p.comm} ${mb(p.uss).toFixed(0)}`).join(', '),
  };
}

const results = [];
const xvfb = await startXvfb();
try {
  for (const name of baselines) {
    if (!['default', 'no-dmabuf', 'ticking', 'clock'].includes(name)) throw new Error(`unknown baseline ${name}`);
    const env = name === 'default' ? {} : { WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
    const args = { ticking: ['--tick'], clock: ['--clock'] }[name] ?? [];
    const exe = join(BUILD, 'bench', 'bare-webview');
    const bare = await launchApp(xvfb, { exe, args, env: { ...env, WEBKIT_INSPECTOR_HTTP_SERVER: '' } });
    try {
      await sleep(SETTLE * 1000);
      results.push({ name: `bare web view (${name})`, ...(await measure(bare.proc.pid)) });
    } finally {
      await bare.stop();
    }
  }

  if (states.length) {
    const env = { ...extraEnv };
    if (opts['no-inspector']) env.WEBKIT_INSPECTOR_HTTP_SERVER = '';
    const app = await launchApp(xvfb, { env, trayHost: true });
    try {
      await app.waitViewable(true, 15000);
      for (const state of states) {
        if (state === 'shown') {
          await app.touch();
          if (opts.screenshot) {
            await sleep(1500);
            await app.screenshot(opts.screenshot);
          }
        } else if (state === 'hidden') {
          await app.touch();
          if ((await app.windowInfo()).viewable) {
            await app.closeWindow();
            await app.waitViewable(false);
          }
        } else if (state === 'paused') {
          if (opts['no-inspector']) continue;
          const page = app.inspector ?? (await app.connectInspector());
          if (!(await app.windowInfo()).viewable) {
            await page.invoke('show_main_window');
            await app.waitViewable(true);
            await sleep(1000);
          }
          await app.click(button(/^pause session$/i));
          await sleep(500);
          if (!/Timer inactive/.test(await page.evaluate('document.body.innerText')))
            throw new Error('the pause button did not pause the monitor');
          app.inspector.close();
          app.inspector = null;
          await app.closeWindow();
          await app.waitViewable(false);
        } else {
          throw new Error(`unknown state ${state}`);
        }
        await sleep(SETTLE * 1000);
        results.push({ name: `Hoonk ${state}`, ...(await measure(app.proc.pid)) });
      }
    } finally {
      await app.stop();
    }
  }
} finally {
  await xvfb.stop();
}

const find = (name) => results.find((r) => r.name === name);
const base = find('bare web view (default)');
const baseNoDmabuf = find('bare web view (no-dmabuf)');
const ticking = find('bare web view (ticking)');
const clock = find('bare web view (clock)');
const ratio = (r, b, key) => (b ? `${(r[key] / b[key]).toFixed(2)}×` : '-');
console.log(`\nfootprint: ${EXE}; ${SECONDS} s per stretch after ${SETTLE} s; whole process tree`);
console.log(
  '| what | USS MB | PSS MB | RSS MB | CPU % of a core | switches/min | USS, CPU, switches vs bare default | ' +
    'USS vs bare without DMA-BUF | USS, CPU, switches vs ticking | CPU, switches vs clock |',
);
console.log('|---|---|---|---|---|---|---|---|---|---|');
for (const r of results) {
  console.log(
    `| ${r.name} | ${r.uss.toFixed(1)} | ${r.pss.toFixed(1)} | ${r.rss.toFixed(1)} | ${r.cpuPercent.toFixed(3)} | ` +
      `${Math.round(r.switchesPerMinute)} | ${ratio(r, base, 'uss')}, ${ratio(r, base, 'cpuPercent')}, ` +
      `${ratio(r, base, 'switchesPerMinute')} | ${ratio(r, baseNoDmabuf, 'uss')} | ` +
      `${ratio(r, ticking, 'uss')}, ${ratio(r, ticking, 'cpuPercent')}, ${ratio(r, ticking, 'switchesPerMinute')} | ` +
      `${ratio(r, clock, 'cpuPercent')}, ${ratio(r, clock, 'switchesPerMinute')} |`,
  );
}
const rates = (list) => list.map((t) => `${t.name} ${t.cpuPercent.toFixed(3)} % ${Math.round(t.switchesPerMinute)}/min`).join(', ');
for (const r of results) {
  console.log(`  ${r.name}: USS by process (MB): ${r.processes}; ${r.threads} threads`);
  console.log(`    by process (CPU %, switches/min): ${rates(r.perProcess)}`);
  console.log(`    busiest threads: ${rates(r.busiest)}`);
}

// The always-on targets, each against the baselines of this same run (absolute figures move with the machine).
const targets = [];
const check = (what, r, b, key, limit) => {
  if (!r || !b) return;
  const x = r[key] / b[key];
  targets.push({ ok: x <= limit, line: `${what} ≤ ${limit}× ${x <= limit ? 'met' : 'NOT MET'} (${x.toFixed(2)}×)` });
};
const hidden = find('Hoonk hidden');
check('closed to the tray: CPU vs ticking', hidden, ticking, 'cpuPercent', 1.1);
check('closed to the tray: switches vs ticking', hidden, ticking, 'switchesPerMinute', 1.3);
check('closed to the tray: USS vs ticking', hidden, ticking, 'uss', 1.1);
const paused = find('Hoonk paused');
check('paused: CPU vs ticking', paused, ticking, 'cpuPercent', 1.0);
const shown = find('Hoonk shown');
check('shown: CPU vs clock', shown, clock, 'cpuPercent', 1.5);
check('shown: switches vs clock', shown, clock, 'switchesPerMinute', 1.5);
for (const { line } of targets) console.log(`target, ${line}`);
if (opts.check && targets.some((t) => !t.ok)) process.exitCode = 1;
