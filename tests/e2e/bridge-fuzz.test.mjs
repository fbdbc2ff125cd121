// 100,000 generated messages through the real message handler of the real app, posted from its own page in
// batches: every call settles, the app and its page live on, and a normal call still gets its answer. Values
// that WebKit cannot copy out of the page (functions, symbols, proxies) never reach the back end and their
// promises never settle; that is WebKit's doing, and the page's own road to the back end never sends such
// values. They are posted too, and counted apart.
// e2e: runs alone (100,000 messages keep the cores busy)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startXvfb, launchApp } from './harness.mjs';
import { runFuzzBatch } from './bridge-fuzz.mjs';

const MESSAGES = Number(process.env.HOONK_FUZZ_MESSAGES ?? 100000);
const BATCH = 1000;
const SEED = 20240611;

let xvfb;
let app;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { audio: 'dummy' });
  await app.waitViewable(true, 15000);
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
});

test(`${MESSAGES} generated messages: every call settles and the app still answers`, { timeout: 240000 }, async () => {
  const page = await app.connectInspector();
  const totals = { posted: 0, leftPending: 0, thrownAtPost: 0, fulfilled: 0, rejected: 0, oddRejections: 0 };
  const started = Date.now();
  for (let done = 0, batch = 0; done < MESSAGES; done += BATCH, batch++) {
    const count = Math.min(BATCH, MESSAGES - done);
    const result = await page.evaluate(`(${runFuzzBatch.toString()})(${SEED + batch}, ${count})`);
    assert.ok(result.settled, `batch ${batch}: ${result.posted} calls posted, not all settled within 60 s`);
    for (const key of Object.keys(totals)) totals[key] += result[key];
    assert.equal(app.exited, null, `the app ended during batch ${batch}`);
  }
  console.log(`bridge fuzz: ${JSON.stringify(totals)} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  assert.equal(totals.posted + totals.leftPending + totals.thrownAtPost, MESSAGES);
  assert.equal(totals.fulfilled + totals.rejected, totals.posted, 'every posted call settled');
  assert.equal(totals.oddRejections, 0, 'every rejection is an Error with a message');
  assert.ok(totals.posted > MESSAGES * 0.8, 'most messages reached the back end');

  assert.equal(await page.evaluate('location.href'), 'hoonk://localhost/index.html');
  assert.ok(Number.isInteger((await page.invoke('get_idle_time')).value));
  assert.deepEqual(await page.invoke('show_main_window'), { value: null });
  assert.deepEqual(await page.invoke('stop_sound'), { value: null });
  assert.deepEqual(await page.invoke('no_such_command'), { rejected: 'Command no_such_command not found' });
  assert.ok(!app.err().some((l) => /page's process ended/.test(l)), 'the page never crashed');
});
