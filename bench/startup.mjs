// Start-up of the real app, seen from outside: from exec to the page's document loaded, to the page's first
// command, and to the window shown (mapped on the X server). The app prints nothing at the first command, so
// the bench reaches the page through WebKit's remote inspector as early as it can and wraps the bridge's
// postMessage to note when the page first calls it; a run where the inspector came too late says so.
//
//   node --experimental-websocket bench/startup.mjs [--runs 5]
//
// By design the page calls nothing before its monitor's first tick (1000 ms after its script starts) and asks
// for the window after its splash (1200 ms), so both figures are those delays plus the cost of getting there.
// Each run has a fresh X server (started before the clock) and fresh cache and data folders. The inspector
// answers on the app's main thread, so each run also starts the app once without it, for the window alone.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, sleep, waitFor, x, EXE } from '../tests/e2e/harness.mjs';

const { values: opts } = parseArgs({ options: { runs: { type: 'string', default: '5' } } });
const RUNS = Number(opts.runs);

const hook = `(() => {
  if (window.__firstCall !== undefined) return 'hooked';
  window.__firstCall = null;
  const handler = window.webkit.messageHandlers.invoke;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (m) => {
    if (window.__firstCall === null) window.__firstCall = { at: performance.timeOrigin + performance.now(), cmd: m && m.cmd };
    return post(m);
  };
  return { hookedAt: performance.timeOrigin + performance.now() };
})()`;
const loaded = `(() => {
  const nav = performance.getEntriesByType('navigation')[0];
  return nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : null;
})()`;

// Polls the X server every few milliseconds until the app's window is mapped; the time, or null.
async function waitShown(display) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    const ids = (await x(display, 'xdotool', ['search', '--onlyvisible', '--name', '^Hoonk$']).catch(() => ''))
      .split('\n')
      .filter(Boolean);
    if (ids.length) return Date.now();
    await sleep(5);
  }
  return null;
}

const runs = [];
for (let i = 0; i < RUNS; i++) {
  // Once without the inspector, for the window alone: nothing else asks the app for anything.
  const plainXvfb = await startXvfb();
  const plain = await launchApp(plainXvfb, { audio: 'dummy', env: { WEBKIT_INSPECTOR_HTTP_SERVER: '' } });
  let shownPlain;
  try {
    shownPlain = (await waitShown(plainXvfb.display)) - plain.started;
  } finally {
    await plain.stop();
    await plainXvfb.stop();
  }

  const xvfb = await startXvfb();
  const app = await launchApp(xvfb, { audio: 'dummy' });
  try {
    const page = await app.connectInspector(15000, 25);
    // The page listed first may still be the blank one the view starts with.
    // A look taken while the view navigates fails; it is taken again.
    const href = () => page.evaluate('location.href').catch(() => null);
    await waitFor(async () => (await href()) === 'hoonk://localhost/index.html', {
      timeout: 15000,
      interval: 5,
      what: 'the app page',
    });
    const hooked = await page.evaluate(hook);
    const shownAt = await waitShown(xvfb.display);
    await sleep(300);
    const first = await page.evaluate('window.__firstCall');
    hooked.load = await page.evaluate(loaded);
    const late = first === null || hooked.hookedAt > first.at;
    runs.push({
      pageLoaded: hooked.load - app.started,
      firstCommand: late ? null : first.at - app.started,
      firstCmd: first?.cmd,
      shown: shownAt - app.started,
      shownPlain,
      hookedAfter: hooked.hookedAt - app.started,
    });
  } finally {
    await app.stop();
    await xvfb.stop();
  }
}

const fmt = (v) => (v === null ? 'missed' : `${Math.round(v)}`);
console.log(`start-up: ${EXE}; ${RUNS} runs; ms from exec`);
console.log('| run | page loaded | first command | window shown | inspector attached | window shown, no inspector |');
console.log('|---|---|---|---|---|---|');
runs.forEach((r, i) =>
  console.log(
    `| ${i + 1} | ${fmt(r.pageLoaded)} | ${fmt(r.firstCommand)} (${r.firstCmd ?? '-'}) | ${fmt(r.shown)} | ` +
      `${fmt(r.hookedAfter)} | ${fmt(r.shownPlain)} |`,
  ),
);
const median = (key) => {
  const v = runs.map((r) => r[key]).filter((x) => x !== null).sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)] : null;
};
console.log(
  `median: page loaded ${fmt(median('pageLoaded'))} ms, first command ${fmt(median('firstCommand'))} ms, ` +
    `window shown ${fmt(median('shown'))} ms (${fmt(median('shownPlain'))} ms without the inspector)`,
);
