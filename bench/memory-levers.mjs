// What a hidden page's memory is made of, and what giving some of it back would save: the app closed to the
// tray, its processes' USS (Private_Clean + Private_Dirty) before and after each lever, applied one after the
// other on the same running app through WebKit's remote inspector.
//
//   node --experimental-websocket bench/memory-levers.mjs [--settle 20]
//
// Levers, in order: a full JavaScript collection (the inspector's Heap.gc), then another one. The inspector's
// own agents live in the web process too, so every row carries them; compare the rows with each other.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, sleep } from '../tests/e2e/harness.mjs';
import { treeMemory, mb } from './lib/proctree.mjs';

const { values: opts } = parseArgs({ options: { settle: { type: 'string', default: '20' } } });
const SETTLE = Number(opts.settle) * 1000;

// Five readings a second apart, averaged per process name.
async function measure() {
  const sums = new Map();
  for (let i = 0; i < 5; i++) {
    for (const p of treeMemory(app.proc.pid).perProcess) sums.set(p.comm, (sums.get(p.comm) ?? 0) + p.uss / 5);
    await sleep(1000);
  }
  return sums;
}
const rows = [];
async function row(name) {
  await sleep(SETTLE);
  const m = await measure();
  const total = [...m.values()].reduce((a, b) => a + b, 0);
  rows.push(`| ${name} | ${mb(total).toFixed(1)} | ${[...m].map(([c, kb]) => `${c} ${mb(kb).toFixed(1)}`).join(', ')} |`);
}

const xvfb = await startXvfb();
const app = await launchApp(xvfb, { trayHost: true });
try {
  await app.waitViewable(true, 20000);
  const page = await app.connectInspector();
  await app.closeWindow();
  await app.waitViewable(false);
  await row('closed to the tray, inspector connected');
  await page.send('Heap.gc');
  await row('after a full collection');
  await page.send('Heap.gc');
  await row('a second collection');
  console.log(`memory levers: closed to the tray, ${SETTLE / 1000} s settle, USS averaged over 5 s`);
  console.log('| state | USS MB | by process |');
  console.log('|---|---|---|');
  for (const r of rows) console.log(r);
} finally {
  await app.stop();
  await xvfb.stop();
}
