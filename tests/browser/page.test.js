// Drives the built page in Debian's Chromium with the native bridge faked in the page, and writes
// screenshots of each view to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, artifacts, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 60_000;

const browser = useBrowser();

/** Opens the page with a fresh fake bridge; collects console lines, page errors and request addresses. */
async function openPage({ viewport = WINDOW } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  const log = { console: [], errors: [], requests: [] };
  page.on('console', (message) => log.console.push(message.text()));
  page.on('pageerror', (error) => log.errors.push(error.message));
  page.on('request', (request) => log.requests.push(request.url()));
  await page.addInitScript(installFakeBridge);
  await page.goto(browser.server.origin);
  return { page, log };
}

const calls = (page, cmd) =>
  page.evaluate((name) => window.__hoonk.calls.filter((call) => call.cmd === name), cmd);

const setBridge = (page, patch) => page.evaluate((values) => Object.assign(window.__hoonk, values), patch);

async function openStatus(options) {
  const opened = await openPage(options);
  await opened.page.getByRole('heading', { name: 'Current Status' }).waitFor();
  return opened;
}

async function openSettings(options) {
  const opened = await openStatus(options);
  await opened.page.getByRole('button', { name: 'Settings' }).click();
  await opened.page.getByRole('heading', { name: 'Settings' }).waitFor();
  await opened.page.waitForTimeout(700); // the panel's entrance
  return opened;
}


test('the splash shows, then the status panel with one show_main_window', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openPage();
  const heading = page.getByRole('heading', { name: 'HOOONK!' });
  await heading.waitFor();
  assert.deepEqual(await calls(page, 'show_main_window'), [], 'not while the splash shows');
  // A picture of the splash for a person to look at; on a busy machine it may already show the next view, so
  // nothing is asserted on it.
  await page.waitForTimeout(600);
  await shot(page, 'splash');

  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.equal(await heading.count(), 0);
  await page.waitForTimeout(1500);
  assert.equal((await calls(page, 'show_main_window')).length, 1);
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('the status panel fits the window, counts, pauses and previews', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openStatus();
  await setBridge(page, { idle: 3725 });
  await page.getByText('Idle for 01:02:05').waitFor();

  // An hour idle is an alarm sounding: the card's heading says so.
  const card = await page.getByRole('heading', { name: 'Alarm Sounding' }).locator('xpath=ancestor::div[contains(@class,"w-80")]').boundingBox();
  assert.equal(card.width, 320);
  assert.ok(card.x >= 0 && card.x + card.width <= WINDOW.width, `card ${JSON.stringify(card)} is inside the window`);
  assert.ok(card.y >= 0 && card.y + card.height <= WINDOW.height, `card ${JSON.stringify(card)} is inside the window`);
  await shot(page, 'status-running');

  await page.getByRole('button', { name: 'Settings' }).hover();
  await page.waitForTimeout(600);
  await shot(page, 'status-gear-hover');
  await page.mouse.move(0, 0);

  await setBridge(page, { idle: 180 });
  await page.waitForFunction(() => window.__hoonk.calls.some((call) => call.cmd === 'play_sound'));
  assert.deepEqual((await calls(page, 'play_sound')).at(-1).args, { name: 'hoooonk.mp3', volume: 100, alarm: true });
  // The jump to 01:02:05 passed twenty multiples of the threshold and may have sounded too, depending on
  // when the ticks fell: the counter shows as many nags as alarms sounded.
  await setBridge(page, { idle: 1 }); // a new stretch, far from the threshold: no alarm from here on
  await page.getByText('Idle for 00:00:01').waitFor();
  const alarms = (await calls(page, 'play_sound')).length;
  await page.getByLabel('Counters').getByText(String(alarms), { exact: true }).waitFor();

  await page.getByRole('button', { name: 'Listen Sound' }).click();
  await page.waitForFunction((count) => window.__hoonk.calls.filter((call) => call.cmd === 'play_sound').length === count + 1, alarms);

  await page.getByRole('button', { name: 'Pause Session' }).click();
  await page.getByText('Timer inactive').waitFor();
  await page.getByRole('heading', { name: 'System Paused' }).waitFor();
  await page.waitForTimeout(1200);
  const readsWhilePaused = (await calls(page, 'get_idle_time')).length;
  await page.waitForTimeout(1500);
  assert.equal((await calls(page, 'get_idle_time')).length, readsWhilePaused, 'no reads while paused');
  await shot(page, 'status-paused');

  await page.getByRole('button', { name: 'Resume Monitoring' }).hover();
  await page.waitForTimeout(200);
  await shot(page, 'status-paused-resume-hover');
  await page.getByRole('button', { name: 'Resume Monitoring' }).click();
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('the settings panel: presets, repeat, gallery, import and leaving', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openSettings();
  await shot(page, 'settings');

  const scroller = await page.evaluate(() => {
    const panel = document.querySelector('.glass-panel');
    return { scrollHeight: panel.scrollHeight, clientHeight: panel.clientHeight };
  });
  assert.ok(scroller.scrollHeight > scroller.clientHeight, 'the panel scrolls in a 350x500 window');

  const preset = page.getByRole('button', { name: '30 seconds' });
  await preset.click();
  await page.waitForTimeout(100);
  await shot(page, 'settings-preset-gliding');
  await page.waitForTimeout(500);
  assert.equal(await preset.getAttribute('aria-pressed'), 'true');
  assert.equal(await page.getByRole('button', { name: '3 minutes' }).getAttribute('aria-pressed'), 'false');

  const repeat = page.getByRole('switch', { name: 'Repeats' });
  await repeat.click();
  assert.equal(await repeat.getAttribute('aria-checked'), 'false');
  await page.getByRole('textbox', { name: 'Custom seconds' }).fill('45');
  await page.getByRole('textbox', { name: 'Custom seconds' }).press('Enter');
  assert.equal(await page.getByRole('button', { name: '45 seconds' }).getAttribute('aria-pressed'), 'true');
  await page.waitForTimeout(600);
  await shot(page, 'settings-repeat-off-custom');

  const row = page.getByRole('listitem', { name: 'Uoooo Motivation' });
  await row.scrollIntoViewIfNeeded();
  await row.hover();
  await page.waitForTimeout(600);
  await shot(page, 'settings-row-hover');
  assert.equal(await row.getByRole('button', { name: /^Delete/ }).count(), 0, 'built-in entries have no Delete');

  await row.getByRole('button', { name: 'Play Uoooo Motivation' }).click();
  await row.getByRole('button', { name: 'Stop Uoooo Motivation' }).waitFor();
  assert.deepEqual((await calls(page, 'play_sound')).at(-1).args, { name: 'uoooo.mp3', volume: 100 });

  await setBridge(page, { dialogReply: '/home/me/Music/ding.wav' });
  const importArea = page.getByRole('button', { name: 'Drop audio files or click to upload' });
  await importArea.scrollIntoViewIfNeeded();
  await importArea.hover();
  await page.waitForTimeout(300);
  await shot(page, 'settings-import-hover');
  await importArea.click();
  const imported = page.getByRole('listitem', { name: 'ding.wav' });
  await imported.waitFor();
  assert.deepEqual((await calls(page, 'plugin:dialog|open')).at(-1).args, {
    options: { multiple: false, filters: [{ name: 'Audio', extensions: ['mp3', 'wav', 'm4a'] }] },
  });
  await imported.hover();
  await page.waitForTimeout(600);
  await shot(page, 'settings-imported-hover');
  await imported.getByRole('button', { name: 'Set ding.wav as default' }).click();
  await imported.getByText('Active').waitFor();

  await page.getByRole('button', { name: 'Save Changes' }).scrollIntoViewIfNeeded();
  await page.waitForTimeout(600);
  await shot(page, 'settings-bottom');

  const stopsBefore = (await calls(page, 'stop_sound')).length;
  await page.getByRole('button', { name: 'Save Changes' }).click();
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.equal((await calls(page, 'stop_sound')).length, stopsBefore + 1);

  // The active sound chosen in the settings is what the status panel plays.
  await page.getByRole('button', { name: 'Listen Sound' }).click();
  await page.waitForFunction(() => window.__hoonk.calls.at(-1)?.cmd === 'play_sound' || window.__hoonk.calls.some((c) => c.args?.name === '/home/me/Music/ding.wav'));
  assert.ok((await calls(page, 'play_sound')).some((call) => call.args.name === '/home/me/Music/ding.wav'));
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('leaving the settings works when stop_sound fails', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openSettings();
  await setBridge(page, { failures: { stop_sound: 'sending on a closed channel' } });
  await page.getByRole('button', { name: 'Back' }).click();
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.ok(log.console.includes('Failed to stop sound: sending on a closed channel'), log.console.join('\n'));
  await page.close();
});

/** The name of the element that has the keyboard focus. */
const focused = (page) =>
  page.evaluate(() => document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent?.trim());

test('the keyboard alone switches views, sees each row\'s tools and keeps its place', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openStatus();
  await page.getByRole('button', { name: 'Settings' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'Settings' }).waitFor();
  assert.equal(await focused(page), 'Settings', 'the focus is on the new view\'s heading');

  // Tabbing onto a row's preview button shows its tools as hovering does, named after the sound.
  const row = page.getByRole('listitem', { name: 'Uoooo Motivation' });
  const tools = row.getByRole('button', { name: 'Set Uoooo Motivation as default' }).locator('xpath=ancestor::div[1]');
  await page.mouse.move(0, 0);
  assert.equal(await tools.evaluate((element) => getComputedStyle(element).opacity), '0', 'hidden while nothing is on the row');
  await page.getByRole('button', { name: 'Play Uoooo Motivation' }).focus();
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'Set Uoooo Motivation as default');
  await page.waitForFunction((element) => getComputedStyle(element).opacity === '1', await tools.elementHandle());
  await shot(page, 'settings-row-keyboard-focus');
  await page.keyboard.press('Enter');
  await row.getByText('Active').waitFor();
  assert.equal(await focused(page), 'Play Uoooo Motivation', 'the focus stays in the row that became active');

  await page.getByRole('button', { name: 'Back' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.equal(await focused(page), 'Current Status');
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('with reduced motion asked for, nothing pulses, moves or turns', { timeout: TEST_TIMEOUT_MS }, async () => {
  const page = await browser.context.newPage();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.addInitScript(installFakeBridge);
  await page.goto(browser.server.origin);
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  // No endless animation runs on the status panel (the watching light stays lit).
  const endless = () =>
    page.evaluate(() =>
      document.getAnimations().filter((animation) => animation.effect?.getComputedTiming().endTime === Infinity).length,
    );
  assert.equal(await endless(), 0);

  // The settings panel fades in where it stands: no transform in any frame of its entrance.
  await page.evaluate(() => {
    window.__transforms = [];
    const watch = () => {
      const panel = document.querySelector('.glass-panel');
      if (panel) window.__transforms.push(getComputedStyle(panel).transform);
      if (window.__transforms.length < 30) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.waitForFunction(() => window.__transforms.length >= 30);
  const moved = await page.evaluate(() => window.__transforms.filter((t) => t !== 'none' && t !== 'matrix(1, 0, 0, 1, 0, 0)'));
  assert.deepEqual(moved, []);

  // A new preset's highlight fades in place rather than gliding from the old one.
  await page.getByRole('button', { name: '30 seconds' }).click();
  const glide = await page.evaluate(() =>
    document.getAnimations().flatMap((animation) => animation.effect?.getKeyframes?.() ?? []).some((frame) => 'transform' in frame),
  );
  assert.equal(glide, false);
  assert.equal(await endless(), 0, 'the active sound\'s light stays lit too');
  await page.close();
});

test('a larger window centres the views', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page } = await openStatus({ viewport: { width: 800, height: 720 } });
  await shot(page, 'status-large');
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Settings' }).waitFor();
  await page.waitForTimeout(700);
  await shot(page, 'settings-large');
  const panel = await page.locator('.glass-panel').boundingBox();
  assert.ok(panel.width <= 512 && panel.height <= 600, `panel ${JSON.stringify(panel)} keeps its maximum size`);
  await page.close();
});

test('the page loads nothing from outside its origin and draws with its own Inter', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openStatus();
  await page.evaluate(() => document.fonts.ready);
  const fontLoaded = await page.evaluate(() =>
    [...document.fonts].some((face) => face.family.replace(/"/g, '') === 'Inter' && face.status === 'loaded'),
  );
  assert.ok(fontLoaded, 'the built-in Inter is loaded');
  const foreign = log.requests.filter((url) => !url.startsWith(browser.server.origin));
  assert.deepEqual(foreign, []);
  assert.ok(log.requests.some((url) => url.endsWith('.woff2')));
  await page.close();
});

test('the custom threshold: eight digits fit beside SEC, and each message wraps inside the window', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openSettings();
  const field = page.getByRole('textbox', { name: 'Custom seconds' });
  await field.fill('99999999');
  const fits = await field.evaluate((input) => input.scrollWidth <= input.clientWidth);
  assert.ok(fits, 'eight digits are not clipped in the field');
  for (const [typed, message] of [
    ['99999999', 'Too long'],
    ['abc', 'Not a number'],
    ['0', 'Too short'],
    ['2.5', 'Whole seconds only'],
    ['', 'Type a whole number of seconds'],
  ]) {
    await field.fill(typed);
    await field.press('Enter');
    const alert = page.getByRole('alert').filter({ hasText: message });
    await alert.waitFor();
    const box = await alert.boundingBox();
    const panel = await page.locator('.glass-panel').first().boundingBox();
    assert.ok(box.x >= panel.x && box.x + box.width <= panel.x + panel.width + 0.5, `${message} stays inside the panel`);
  }
  await field.fill('99999999');
  await field.press('Enter');
  await page.getByRole('alert').filter({ hasText: 'Too long' }).waitFor();
  await shot(page, 'settings-custom-threshold-too-long');
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('the status panel says when the history is not being kept', { timeout: TEST_TIMEOUT_MS }, async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(installFakeBridge);
  await page.addInitScript(() => Object.assign(window.__hoonk.history, { recording: false, reason: 'disk-full' }));
  await page.goto(browser.server.origin);
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  const notice = page.getByRole('status').filter({ hasText: 'History is not being kept: the disk is full.' });
  await notice.waitFor();
  const box = await notice.boundingBox();
  assert.ok(box.y + box.height <= WINDOW.height, 'the notice is inside the window');
  await shot(page, 'status-history-not-kept');
  await page.close();
});
