// The volume slider and a timed pause in Debian's Chromium, with the native bridge faked in the page; writes
// screenshots to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, artifacts, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 60_000;

const browser = useBrowser({
  // The status panel words a pause's end in the page's language and time zone.
  locale: 'en-GB',
  timezoneId: 'Europe/Berlin',
});

/** Opens the page with a fresh fake bridge holding `settings` (the back end's defaults when not given). */
async function openPage(settings) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(installFakeBridge);
  if (settings) await page.addInitScript((kept) => (window.__hoonk.settings = kept), settings);
  await page.goto(browser.server.origin);
  await page.getByRole('heading', { name: /Current Status|System Paused/ }).waitFor();
  return { page, errors };
}

const calls = (page, cmd) =>
  page.evaluate((name) => window.__hoonk.calls.filter((call) => call.cmd === name).map((call) => call.args), cmd);


const defaults = {
  idleThreshold: 180,
  isRepeatEnabled: true,
  activeSoundId: 'default',
  sounds: [],
  quietWhileFullScreen: true,
  quietWhileLocked: false,
  volume: 100,
  gentleStart: false,
  pausedUntil: null,
};

test('the volume slider steps by 5 % from the keyboard, says its value and shows its focus', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage();
  await page.getByRole('button', { name: 'Settings' }).click();
  const slider = page.getByRole('slider', { name: 'Volume' });
  await slider.waitFor();
  const noFocusOutline = await slider.evaluate((el) => getComputedStyle(el).outlineStyle);

  // Reach it the way a keyboard user does: from the control before it.
  await page.getByRole('button', { name: 'Settings' }).waitFor({ state: 'detached' });
  await slider.focus();
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.equal(await slider.evaluate((el) => el === document.activeElement), true);
  assert.notEqual(await slider.evaluate((el) => getComputedStyle(el).outlineStyle), noFocusOutline, 'a focus ring shows');

  await page.keyboard.press('Home');
  assert.equal(await slider.getAttribute('aria-valuetext'), 'Volume 0 %');
  await page.keyboard.press('End');
  assert.equal(await slider.getAttribute('aria-valuetext'), 'Volume 100 %');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await slider.inputValue(), '95');
  assert.equal(await slider.getAttribute('aria-valuetext'), 'Volume 95 %');
  for (let i = 0; i < 11; i += 1) await page.keyboard.press('ArrowDown');
  assert.equal(await slider.inputValue(), '40');
  assert.equal(await slider.getAttribute('aria-valuetext'), 'Volume 40 %');
  await page.keyboard.press('ArrowRight');
  assert.equal(await slider.inputValue(), '45');
  await page.keyboard.press('ArrowLeft');

  const volumes = (await calls(page, 'set_sound_volume')).map((args) => args.volume);
  assert.deepEqual(volumes.slice(0, 4), [0, 100, 95, 90]);
  assert.equal(volumes.at(-1), 40);
  assert.equal(await page.evaluate(() => window.__hoonk.settings.volume), 40);
  await slider.scrollIntoViewIfNeeded();
  await page.waitForTimeout(300);
  await shot(page, 'settings-volume-focused');

  await page.getByRole('button', { name: 'Play Uoooo Motivation' }).click();
  await page.waitForFunction(() => window.__hoonk.calls.some((call) => call.cmd === 'play_sound'));
  assert.deepEqual((await calls(page, 'play_sound')).at(-1), { name: 'uoooo.mp3', volume: 40 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the settings panel with the volume, gentle start and lock switches', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage({ ...defaults, volume: 65, gentleStart: true, quietWhileLocked: true });
  await page.getByRole('button', { name: 'Settings' }).click();
  const slider = page.getByRole('slider', { name: 'Volume' });
  await slider.waitFor();
  await page.waitForTimeout(700);
  await page.getByRole('heading', { name: 'Sounds Gallery' }).evaluate((el) => el.scrollIntoView({ block: 'start' }));
  await page.waitForTimeout(200);
  await shot(page, 'settings-volume');
  const box = await slider.boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= WINDOW.width, `slider ${JSON.stringify(box)} inside the window`);
  await page.getByRole('switch', { name: 'Quiet while the screen is locked' }).scrollIntoViewIfNeeded();
  await page.waitForTimeout(200);
  await shot(page, 'settings-desktop-locked');
  assert.equal(await page.getByRole('switch', { name: 'Gentle start' }).getAttribute('aria-checked'), 'true');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a kept timed pause says until when, and Resume ends it early', { timeout: TEST_TIMEOUT_MS }, async () => {
  const soon = Date.now() + 2 * 3_600_000;
  const { page, errors } = await openPage({ ...defaults, pausedUntil: soon });
  const expected = new Intl.DateTimeFormat('en-GB', { timeZone: 'Europe/Berlin', hour: '2-digit', minute: '2-digit' });
  // A pause ending after midnight carries its weekday; both are the same instant's local time.
  await page.getByText(new RegExp(`^Paused until (\\w{3} )?${expected.format(soon)}$`)).waitFor();
  await page.waitForTimeout(600);
  await shot(page, 'status-timed-pause');
  // The back end hears the one state, once: paused until then.
  assert.deepEqual(
    (await calls(page, 'set_state')).map(({ state, until }) => ({ state, until })),
    [{ state: 'paused', until: soon }],
  );

  await page.getByRole('button', { name: 'Resume Monitoring' }).click();
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.equal(await page.evaluate(() => window.__hoonk.settings.pausedUntil), null);
  assert.equal((await calls(page, 'set_state')).at(-1).state, 'watching');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the tray pauses until tomorrow morning, and its Resume ends the pause', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage();
  const tray = (id) =>
    page.evaluate(
      (item) => window.dispatchEvent(new CustomEvent('hoonk:backend', { detail: { name: 'tray-menu', payload: { id: item } } })),
      id,
    );
  await tray('pause-tomorrow');
  // 06:00 Berlin time on the next calendar day, shown with its weekday since it is not today.
  const label = page.getByText(/^Paused until \w{3} 06:00$/);
  await label.waitFor();
  const until = await page.evaluate(() => window.__hoonk.settings.pausedUntil);
  const berlin = new Intl.DateTimeFormat('en-GB', { timeZone: 'Europe/Berlin', hour: '2-digit', minute: '2-digit' });
  assert.equal(berlin.format(until), '06:00');
  assert.ok(until - Date.now() > 0 && until - Date.now() <= 30 * 3_600_000, 'ends within the next 30 hours');
  const { state, until: told } = (await calls(page, 'set_state')).at(-1);
  assert.deepEqual({ state, until: told }, { state: 'paused', until });
  await page.waitForTimeout(600);
  await shot(page, 'status-paused-until-tomorrow');

  await tray('resume');
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  assert.equal((await calls(page, 'set_state')).at(-1).state, 'watching');
  assert.deepEqual(errors, []);
  await page.close();
});
