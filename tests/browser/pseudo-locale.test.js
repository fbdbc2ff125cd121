// The page in the pseudo-locale (every text about 40 % longer, accented, bracketed) in Debian's Chromium at
// the window's real size: a text clipped by its box or by a box around it, or lying under a control beside it,
// fails the test. Also one run right to left (ar-XB: English texts, Arabic figures) to see the mirrored layout.
// Screenshots go to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { shot, useBrowser } from './browser.js';
import { checkHistoryView, checkSettingsPanel, checkStatusPanel, openPage } from './clipping.js';

const TEST_TIMEOUT_MS = 90_000;

const browser = useBrowser();

test('en-XA: the status panel, running and paused, shows every text whole', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page } = await openPage(browser, 'en-XA');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en-XA');
  assert.match(await page.locator('h1').innerText(), /^\[.*\]$/, 'the heading comes from the pseudo-locale');
  await page.close();
  await checkStatusPanel(browser, 'en-XA');
});

test('en-XA: the settings panel shows every text whole, from top to bottom', { timeout: TEST_TIMEOUT_MS }, () =>
  checkSettingsPanel(browser, 'en-XA'));

test('en-XA: the History view and its tables show every text whole', { timeout: TEST_TIMEOUT_MS }, () =>
  checkHistoryView(browser, 'en-XA'));

test('ar-XB: the page is laid out right to left', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage(browser, 'ar-XB');
  assert.deepEqual(
    await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]),
    ['ar-XB', 'rtl'],
  );
  const [gear, title] = await Promise.all([
    page.locator('header button').first().boundingBox(),
    page.locator('h1').boundingBox(),
  ]);
  assert.ok(gear.x < title.x, 'the settings button is at the left, the title at the right');
  await shot(page, 'ar-XB-status');
  await page.locator('header button').nth(1).click();
  await page.locator('.glass-panel h1').waitFor();
  await page.waitForTimeout(900);
  await shot(page, 'ar-XB-history');
  await page.locator('header button').first().click();
  await page.locator('header button').first().click();
  await page.locator('.glass-panel h1').waitFor();
  await page.waitForTimeout(900);
  await shot(page, 'ar-XB-settings');
  assert.deepEqual(errors, []);
  await page.close();
});
