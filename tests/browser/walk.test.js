// Walks the built page through both panels in Debian's Chromium with every command failing that can, and
// fails on any unhandled promise rejection or page error. Also checks, in a real browser, that a busy switch
// keeps the keyboard focus. Screenshots go to tests/browser/artifacts/.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, artifacts, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 90_000;

const browser = useBrowser();

/** Records every unhandled rejection in the page itself, before any of the page's code runs. */
function watchRejections() {
  window.__rejections = [];
  window.addEventListener('unhandledrejection', (event) => window.__rejections.push(String(event.reason)));
}

/** Opens the page with the fake bridge set up by `prepare` before the page's first call. */
async function openPage(prepare = {}) {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.addInitScript(watchRejections);
  await page.addInitScript(installFakeBridge);
  await page.addInitScript((values) => Object.assign(window.__hoonk, values), prepare);
  await page.goto(browser.server.origin);
  const rejections = async () => [...problems, ...(await page.evaluate(() => window.__rejections))];
  return { page, rejections };
}

const setBridge = (page, patch) => page.evaluate((values) => Object.assign(window.__hoonk, values), patch);
const calls = (page, cmd) => page.evaluate((name) => window.__hoonk.calls.filter((call) => call.cmd === name), cmd);

test('a walk through both panels with failing commands leaves no promise unhandled', { timeout: TEST_TIMEOUT_MS }, async () => {
  const failures = {
    show_main_window: 'no window',
    play_sound: "Sound file 'hoooonk.mp3' not found",
    stop_sound: 'sending on a closed channel',
    'plugin:dialog|open': 'dialog unavailable',
    'plugin:autostart|enable': 'disk full',
  };
  const { page, rejections } = await openPage({ failures });
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  await page.waitForFunction(() => window.__hoonk.calls.some((call) => call.cmd === 'show_main_window'));

  // The status panel: preview, an alarm that cannot play, pause and resume.
  await page.getByRole('button', { name: 'Listen Sound' }).click();
  await setBridge(page, { idle: 180 });
  await page.waitForFunction(() => window.__hoonk.calls.filter((call) => call.cmd === 'play_sound').length >= 2);
  await page.getByRole('button', { name: 'Pause Session' }).click();
  await page.getByRole('button', { name: 'Resume Monitoring' }).click();

  // The settings panel: every control once.
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Settings' }).waitFor();
  await page.getByRole('button', { name: '30 seconds' }).click();
  await page.getByRole('switch', { name: 'Repeats' }).click();
  const custom = page.getByRole('textbox', { name: 'Custom seconds' });
  await custom.fill('100000');
  await custom.press('Enter');
  await page.getByText('the longest wait is 86400 seconds').waitFor();
  await custom.fill('120');
  await custom.press('Enter');
  await page.getByRole('button', { name: 'Play Uoooo Motivation' }).click();
  await page.getByRole('button', { name: 'Drop audio files or click to upload' }).click();
  const login = page.getByRole('switch', { name: 'Launch at login' });
  await login.click();
  await page.getByText('Could not turn launch at login on: disk full').waitFor();
  await page.getByRole('switch', { name: 'Quiet while full screen' }).click();

  // A save that fails shows in the panel.
  await setBridge(page, { failures: { ...failures, save_settings: 'settings are not saved: No space left on device' } });
  await page.getByRole('button', { name: '45 seconds' }).click();
  const notice = page.getByRole('alert').filter({ hasText: 'Not saved:' });
  await notice.waitFor();
  assert.match(await notice.textContent(), /Threshold — settings are not saved: No space left on device/);
  await page.evaluate(() => document.querySelector('.glass-panel').scrollTo(0, 0));
  await page.waitForTimeout(700);
  await shot(page, 'settings-save-failed');
  await login.scrollIntoViewIfNeeded();
  await page.waitForTimeout(300);
  await shot(page, 'settings-save-failed-scrolled');

  await page.getByRole('button', { name: 'Back' }).click();
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  await page.waitForTimeout(1500);

  assert.deepEqual(await rejections(), []);
  await page.close();
});

test('the launch-at-login switch keeps the focus while it changes, and its outcome is announced', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, rejections } = await openPage({ held: { 'plugin:autostart|enable': true } });
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  await page.getByRole('button', { name: 'Settings' }).click();
  const login = page.getByRole('switch', { name: 'Launch at login' });
  await login.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__hoonk.waiting.length === 1);
  assert.equal(await login.getAttribute('aria-busy'), 'true');
  assert.equal(await login.evaluate((element) => element === document.activeElement), true, 'the focus stays on the switch');
  // Pressed again while busy: nothing more is sent.
  await page.keyboard.press('Space');
  await login.click({ force: true }); // Playwright would wait for an aria-disabled control to come back
  assert.equal((await calls(page, 'plugin:autostart|enable')).length, 1);

  await page.evaluate(() => window.__hoonk.release('plugin:autostart|enable'));
  await page.getByRole('status').filter({ hasText: 'Launch at login is on' }).waitFor({ state: 'attached' });
  assert.equal(await login.getAttribute('aria-checked'), 'true');
  assert.equal(await login.evaluate((element) => element === document.activeElement), true);
  assert.deepEqual(await rejections(), []);
  await page.close();
});
