// What keeps Hoonk quiet, the ignore list and working hours at the window's size in Debian's Chromium, with the
// native bridge faked in the page; writes screenshots to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 90_000;
const browser = useBrowser({ locale: 'en-GB', timezoneId: 'Europe/Berlin' });

async function openPage(presence) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(installFakeBridge);
  await page.addInitScript((given) => (window.__hoonk.presence = given), presence);
  await page.goto(browser.server.origin);
  // Something keeping Hoonk quiet is the panel's state, its heading too.
  await page.getByRole('heading', { name: presence?.quiet ? 'Quiet for Now' : 'Current Status' }).waitFor();
  return { page, errors };
}

const longName = 'Extraordinarily Long Video Conferencing Suite Enterprise Edition';

test('a long reason keeps to two lines inside the window, its whole text kept', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage({
    quiet: true,
    reasons: [{ kind: 'inhibitor', appName: longName, detail: 'Playing video' }],
    seen: [{ id: 'suite', name: longName }],
    idleHiddenByInhibitors: true,
  });
  const line = page.getByRole('status').filter({ hasText: 'Quiet:' });
  await line.waitFor();
  assert.equal(await line.textContent(), `Quiet: ${longName} is playing video`);
  const box = await line.boundingBox();
  assert.ok(box.x + box.width <= WINDOW.width, `the line ends at ${box.x + box.width}`);
  // Two lines of 16 px at most; what does not fit is cut with an ellipsis, and the page keeps the whole text.
  assert.ok(box.height <= 33, `the line is ${box.height} px high`);
  await shot(page, 'away-reason-long-name');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the settings show the ignore list and the working-hours editor', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage({
    quiet: true,
    reasons: [{ kind: 'call', appName: 'Zoom' }],
    seen: [{ id: 'us.zoom.Zoom', name: 'Zoom' }, { id: 'suite', name: longName }],
    idleHiddenByInhibitors: false,
  });
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('switch', { name: 'Keep to working hours' }).click();
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByRole('group', { name: 'Never quiet for these applications' }).scrollIntoViewIfNeeded();
  await shot(page, 'away-ignore-list');
  await page.getByLabel('Monday, range 1, start').scrollIntoViewIfNeeded();
  await shot(page, 'away-working-hours');
  assert.deepEqual(errors, []);
  await page.close();
});
