// The work the page does each second in the views where nothing on screen changes (the settings panel and the
// History view) while the monitor ticks: React commits, renders of the view's own components, attribute writes
// to the page and Intl formatters built, counted over a stretch in Debian's Chromium with the built page (dist/)
// and the browser tests' fake back end. Prints figures; asserts nothing.
//
//   npm run build && node bench/page-quiet-views.mjs [--seconds 10]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { chromium } from 'playwright-core';

import { installFakeBridge } from '../tests/browser/fake-bridge.js';
import { startStaticServer } from '../tests/browser/static-server.js';

const { values: opts } = parseArgs({ options: { seconds: { type: 'string', default: '10' } } });
const SECONDS = Number(opts.seconds);
const here = dirname(fileURLToPath(import.meta.url));

// Counters put in place before the page's scripts run: React reports each commit to a devtools hook, with the
// components that rendered in it; Intl's constructors are counted by wrapping them.
function installCounters() {
  const counts = { commits: 0, rendered: 0, dateFormats: 0, numberFormats: 0, attributes: 0 };
  window.__counts = counts;
  // A component rendered in a commit has new props (its parent made a new element) or new state: objects this
  // walk has not met before.
  const met = new WeakSet();
  const fresh = (value) => typeof value === 'object' && value !== null && !met.has(value) && met.add(value);
  const renderedIn = (fiber) => {
    let total = 0;
    const walk = (node) => {
      for (let child = node; child; child = child.sibling) {
        if (typeof child.type === 'function' || typeof child.type?.render === 'function') {
          const props = fresh(child.memoizedProps);
          const state = fresh(child.memoizedState);
          if (props || state) total += 1;
        }
        if (child.child) walk(child.child);
      }
    };
    walk(fiber.child);
    return total;
  };
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: (renderer) => window.__REACT_DEVTOOLS_GLOBAL_HOOK__.renderers.set(1, renderer) && 1,
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot(_id, root) {
      const rendered = renderedIn(root.current);
      if (!window.__counting) return;
      counts.commits += 1;
      counts.rendered += rendered;
    },
  };
  for (const [name, key] of [['DateTimeFormat', 'dateFormats'], ['NumberFormat', 'numberFormats']]) {
    const Original = Intl[name];
    const Counted = function (...args) {
      if (window.__counting) counts[key] += 1;
      return new Original(...args);
    };
    Counted.prototype = Original.prototype;
    Counted.supportedLocalesOf = Original.supportedLocalesOf;
    Intl[name] = Counted;
  }
  new MutationObserver((records) => {
    if (window.__counting) counts.attributes += records.filter((record) => record.type === 'attributes').length;
  }).observe(document, { attributes: true, subtree: true });
}

const server = await startStaticServer(join(here, '..', 'dist'));
const profile = await mkdtemp(join(tmpdir(), 'hoonk-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu'],
  viewport: { width: 350, height: 500 },
});

async function measure(view, open) {
  const page = await context.newPage();
  await page.addInitScript(installCounters);
  await page.addInitScript(installFakeBridge);
  await page.goto(server.origin);
  await page.locator('h1').filter({ hasNotText: 'HOOONK' }).waitFor();
  await open(page);
  await page.waitForTimeout(1500);
  await page.evaluate(() => (window.__counting = true));
  await page.waitForTimeout(SECONDS * 1000);
  const counts = await page.evaluate(() => ({ ...window.__counts, ticks: window.__hoonk.calls.filter((call) => call.cmd === 'get_idle_time').length }));
  console.log(
    `${view.padEnd(9)} ${SECONDS} s: ${counts.commits} commits, ${counts.rendered} component renders, ${counts.attributes} attribute writes, ` +
      `${counts.dateFormats} DateTimeFormat and ${counts.numberFormats} NumberFormat built`,
  );
  await page.close();
}

await measure('status', async () => {});
await measure('settings', async (page) => {
  await page.locator('header button').first().click();
  await page.locator('.glass-panel h1').waitFor();
  await page.getByRole('switch', { name: 'Keep to working hours' }).click();
});
await measure('history', async (page) => {
  await page.locator('header button').nth(1).click();
  await page.locator('.glass-panel h1').waitFor();
});

await context.close();
await server.close();
await rm(profile, { recursive: true, force: true });
