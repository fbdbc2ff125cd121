// What single changes to the page would cost, tried on the running app through WebKit's remote inspector so
// that each variant runs in the same process on the same machine minutes apart. Whole process tree, CPU as % of
// one core and context switches a minute, with the busiest threads.
//
//   node --experimental-websocket bench/page-levers.mjs [--set dot|shown|parts|extra|text|tick] [--seconds 30]
//
// dot: the window shown with the monitor running, the status dot's pulse animated in different ways (a style
//      sheet added to the page), from no pulse at all to the smooth fade.
// text: shown, a text that changes once a second edited in place or replaced (WebKitGTK's display link).
// tick: the monitor paused and the window closed to the tray, with a 1000 ms page timer doing one thing each
//      variant: nothing, the page's own idle-time function, the same awaited, or a call over the bridge.
import { parseArgs } from 'node:util';
import { startXvfb, launchApp, sleep, button } from '../tests/e2e/harness.mjs';
import { TreeCounter } from './lib/proctree.mjs';

const { values: opts } = parseArgs({
  options: { set: { type: 'string', default: 'dot' }, seconds: { type: 'string', default: '30' } },
});
const SECONDS = Number(opts.seconds);

const dot = (css) => `(() => {
  let sheet = document.getElementById('lever');
  if (!sheet) { sheet = document.createElement('style'); sheet.id = 'lever'; document.head.append(sheet); }
  sheet.textContent = ${JSON.stringify(css)};
})()`;
const NO_PULSE = '[class*=animate-pulse] { animation: none !important; }';
const both = (script) => `(${dot(NO_PULSE)}, ${script})`;
const tick = (js) => `(() => { if (window.__lever) clearInterval(window.__lever); window.__lever = ${js}; })()`;

const sets = {
  dot: {
    'as built': dot(''),
    'no pulse': dot('[class*=animate-pulse] { animation: none !important; }'),
    'smooth fade (before)': dot('[class*=animate-pulse] { animation-timing-function: cubic-bezier(0.4, 0, 0.6, 1) !important; }'),
    'smooth fade, own layer': dot('[class*=animate-pulse] { will-change: opacity; animation-timing-function: cubic-bezier(0.4, 0, 0.6, 1) !important; }'),
    'three shades each way': dot('[class*=animate-pulse] { animation-timing-function: steps(3, jump-none) !important; }'),
  },
  shown: {
    'as built': dot(''),
    'no pulse': dot('[class*=animate-pulse] { animation: none !important; }'),
    'no pulse, nothing drawn': dot('[class*=animate-pulse] { animation: none !important; } body { visibility: hidden !important; }'),
    'no pulse, no shadows': dot('[class*=animate-pulse] { animation: none !important; } * { box-shadow: none !important; --tw-shadow: 0 0 #0000 !important; }'),
    'no pulse, no transitions': dot('[class*=animate-pulse] { animation: none !important; } * { transition: none !important; }'),
    'no pulse, no translucent fills': dot('[class*=animate-pulse] { animation: none !important; } * { background-color: transparent !important; border-color: transparent !important; }'),
  },
  // Shown, the pulse off: which part of the panel keeps the display link running.
  parts: {
    'no pulse': dot(NO_PULSE),
    'no pulse, no root': dot(NO_PULSE + ' #root { display: none !important; }'),
    'no pulse, no header': dot(NO_PULSE + ' header { display: none !important; }'),
    'no pulse, header only': dot(NO_PULSE + ' header ~ * { display: none !important; }'),
    'no pulse, no clock line': dot(NO_PULSE + ' header p.font-mono { display: none !important; }'),
  },
  // Shown, the pulse off: what one more thing a second costs on top of the page's own tick.
  extra: {
    'no pulse': both(tick('null')),
    'no pulse, a MessageChannel message a second': both(
      tick('(() => { const c = new MessageChannel(); c.port1.onmessage = () => {}; return setInterval(() => c.port2.postMessage(0), 1000); })()'),
    ),
    'no pulse, four MessageChannel messages a second': both(
      tick('(() => { const c = new MessageChannel(); c.port1.onmessage = () => {}; return setInterval(() => c.port2.postMessage(0), 250); })()'),
    ),
    'no pulse, a zero timeout a second': both(tick('setInterval(() => setTimeout(() => {}, 0), 1000)')),
    'no pulse, a second line of text changed a second': both(
      tick('(() => { const p = document.createElement("p"); p.style.cssText = "position:fixed;left:0;top:0;color:#fff"; document.body.append(p); return setInterval(() => (p.textContent = String(Date.now())), 1000); })()'),
    ),
    'no pulse, the page taken out of the document (last: it stays out)': both(tick('(document.getElementById("root").remove(), null)')),
  },
  // Shown: the page's tree swapped for a still copy of itself (the page goes on rendering into the tree taken out),
  // then the copy's idle clock changed once a second in two ways.
  text: {
    'as built': tick('null'),
    'a still copy': tick("(window.__tree = document.getElementById('root'), window.__copy = window.__tree.cloneNode(true), window.__tree.replaceWith(window.__copy), null)"),
    "the copy's clock line, its text node's value set": tick(
      "(() => { const p = window.__copy.querySelector('p.font-mono'); return setInterval(() => (p.firstChild.nodeValue = String(Date.now())), 1000); })()",
    ),
    "the copy's clock line, its text node replaced": tick(
      "(() => { const p = window.__copy.querySelector('p.font-mono'); return setInterval(() => p.replaceChildren(String(Date.now())), 1000); })()",
    ),
  },
  tick: {
    'no page timer': tick('null'),
    'an empty timer': tick('setInterval(() => {}, 1000)'),
    'the page idle function': tick('setInterval(() => hoonkIdleSeconds(), 1000)'),
    'the page idle function, three small objects made with each call': tick(
      "setInterval(() => { const v = hoonkIdleSeconds(); window.__kept = { v, at: Date.now(), event: { type: 'tick', v } }; }, 1000)",
    ),
    'the same, awaited in an async function': tick('setInterval(async () => { await Promise.resolve(hoonkIdleSeconds()); }, 1000)'),
    'get_idle_time over the bridge': tick(
      "setInterval(() => window.webkit.messageHandlers.invoke.postMessage({ cmd: 'get_idle_time', args: {} }), 1000)",
    ),
  },
};
const variants = sets[opts.set];
if (!variants) throw new Error(`unknown set ${opts.set}`);

const xvfb = await startXvfb();
const app = await launchApp(xvfb, { trayHost: true });
try {
  await app.waitViewable(true, 20000);
  const page = await app.connectInspector();
  if (opts.set === 'tick') {
    await app.click(button(/^pause session$/i));
    await sleep(1500);
    await app.closeWindow();
    await app.waitViewable(false);
  }
  console.log(`page levers (${opts.set}): ${SECONDS} s each after 5 s; whole process tree`);
  console.log('| variant | CPU % of a core | switches/min | busiest threads (switches/min) |');
  console.log('|---|---|---|---|');
  for (const [name, script] of Object.entries(variants)) {
    await page.evaluate(script);
    await app.touch();
    await sleep(5000);
    const counter = new TreeCounter(app.proc.pid);
    counter.sample();
    for (let i = 0; i < SECONDS; i++) {
      await sleep(1000);
      counter.sample();
    }
    const r = counter.result();
    const busiest = r.busiest.slice(0, 3).map((t) => `${t.name} ${Math.round(t.switchesPerMinute)}`).join(', ');
    console.log(`| ${name} | ${r.cpuPercent.toFixed(3)} | ${Math.round(r.switchesPerMinute)} | ${busiest} |`);
  }
} finally {
  await app.stop();
  await xvfb.stop();
}
