// Round trip of the page's bridge in the real app: 10,000 sequential `get_idle_time` calls made by the page
// itself (each awaited before the next), with the window shown and closed to the tray.
//
//   node --experimental-websocket bench/bridge.mjs [--calls 10000]
//
// The page's clock (performance.now()) ticks in whole milliseconds, so single calls of a fraction of a
// millisecond cannot be timed one by one. The page records the tick at which each call ended; calls that
// ended within the same tick are spread evenly over it. The mean is exact (total time over calls); p50 and
// p99 are estimates: below 1 ms they are averages over a tick, above it they are good to ±1 ms.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, sleep, EXE } from '../tests/e2e/harness.mjs';

const { values: opts } = parseArgs({ options: { calls: { type: 'string', default: '10000' } } });
const CALLS = Number(opts.calls);

function pageRun(calls) {
  return (async () => {
    const handler = window.webkit.messageHandlers.invoke;
    const message = { cmd: 'get_idle_time', args: {} };
    for (let i = 0; i < 200; i++) await handler.postMessage(message);
    const ends = new Array(calls + 1);
    // Starts right after a tick, so the first call's start is known to within the clock's step.
    const t = performance.now();
    while (performance.now() === t);
    ends[0] = performance.now();
    for (let i = 1; i <= calls; i++) {
      const idle = await handler.postMessage(message);
      if (!Number.isInteger(idle)) throw new Error(`get_idle_time gave ${idle}`);
      ends[i] = performance.now();
    }
    return ends;
  })();
}

// Per-call durations in ms from the tick at which each call ended (see above).
function durations(ticks) {
  const times = new Array(ticks.length);
  times[0] = ticks[0];
  for (let i = 1; i < ticks.length; ) {
    let j = i;
    while (j < ticks.length && ticks[j] === ticks[i]) j++;
    const n = j - i;
    for (let k = 0; k < n; k++) times[i + k] = ticks[i] + (k + 0.5) / n;
    i = j;
  }
  return times.slice(1).map((t, i) => t - times[i]);
}

function summary(ticks) {
  const d = durations(ticks).sort((a, b) => a - b);
  const at = (p) => d[Math.min(d.length - 1, Math.floor(p * d.length))];
  return {
    mean: (ticks.at(-1) - ticks[0]) / (ticks.length - 1),
    p50: at(0.5),
    p90: at(0.9),
    p99: at(0.99),
    max: d.at(-1),
    over1ms: d.filter((x) => x > 1).length,
  };
}

const xvfb = await startXvfb();
const app = await launchApp(xvfb, { audio: 'dummy', trayHost: true });
const rows = [];
try {
  await app.waitViewable(true, 15000);
  await sleep(1500);
  const page = await app.connectInspector();
  for (const state of ['shown', 'hidden']) {
    if (state === 'hidden') {
      await app.closeWindow();
      await app.waitViewable(false);
      await sleep(2000);
    }
    const ticks = await page.evaluate(`(${pageRun.toString()})(${CALLS})`);
    rows.push({ state, ...summary(ticks) });
  }
} finally {
  await app.stop();
  await xvfb.stop();
}
console.log(`bridge round trip: ${EXE}; ${CALLS} sequential get_idle_time calls from the page`);
console.log('| window | mean ms (exact) | p50 ms | p90 ms | p99 ms | max ms | calls over 1 ms |');
console.log('|---|---|---|---|---|---|---|');
for (const r of rows)
  console.log(
    `| ${r.state} | ${r.mean.toFixed(3)} | ${r.p50.toFixed(2)} | ${r.p90.toFixed(2)} | ${r.p99.toFixed(2)} | ${r.max.toFixed(1)} | ${r.over1ms} |`,
  );
console.log('p50 and p99 are estimated from a 1 ms page clock (see the head of bench/bridge.mjs); target p50 ≤ 0.5 ms');
