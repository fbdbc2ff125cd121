// The page in the pseudo-locale (every text about 40 % longer, accented, bracketed) in Debian's Chromium at
// the window's real size: a text clipped by its box or by a box around it, or lying under a control beside it,
// fails the test. Also one run right to left (ar-XB: English texts, Arabic figures) to see the mirrored layout.
// Screenshots go to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 90_000;

const browser = useBrowser();

/** Makes the page see `tag` as the user's language, as the back end sets it in the web view. */
function setLanguage(tag) {
  Object.defineProperty(Navigator.prototype, 'language', { get: () => tag, configurable: true });
  Object.defineProperty(Navigator.prototype, 'languages', { get: () => [tag], configurable: true });
}

function fillHistory() {
  const pad = (value) => String(value).padStart(2, '0');
  const day = new Date();
  const today = `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const at = (hours) => midnight.getTime() + hours * 3_600_000;
  const { history } = window.__hoonk;
  history.streak = 21;
  history.days[today] = { focusSeconds: 37_800, nags: 21, awaySeconds: 7_500, longestActiveSeconds: 10_860 };
  history.details[today] = {
    stretches: [
      { state: 'active', start: at(0.2), end: at(0.3), utcOffset: 0 },
      { state: 'away', start: at(0.3), end: at(0.35), utcOffset: 0 },
      { state: 'present', start: at(0.35), end: at(0.4), utcOffset: 0 },
      { state: 'paused', start: at(0.4), end: at(0.45), utcOffset: 0 },
    ],
    nags: [{ at: at(0.32), utcOffset: 0 }],
  };
}

async function openPage(tag) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(setLanguage, tag);
  await page.addInitScript(installFakeBridge);
  await page.addInitScript(fillHistory);
  await page.goto(browser.server.origin);
  await page.locator('h1').filter({ hasNotText: 'HOOONK' }).waitFor();
  await page.waitForTimeout(900); // the view's entrance
  return { page, errors };
}

/**
 * Every text of the view that does not show whole: a box whose content is wider or taller than the box and
 * does not scroll, or a text that reaches outside a box around it that hides what overflows. A text cut with
 * an ellipsis on purpose, with its full name in a title or aria-label, is allowed.
 */
function clippedTexts() {
  const problems = [];
  const describe = (element) => `${element.tagName.toLowerCase()} "${element.textContent.trim().slice(0, 60)}"`;
  const hides = (style, axis) => ['hidden', 'clip'].includes(axis === 'x' ? style.overflowX : style.overflowY);
  const scrolls = (style, axis) => ['auto', 'scroll'].includes(axis === 'x' ? style.overflowX : style.overflowY);
  // A text drawn from an attribute (DrawnText) is no text node, but shows all the same.
  const drawn = (element) => element.hasAttribute('data-text');
  const elements = [...document.body.querySelectorAll('*')].filter(
    (element) =>
      ([...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '') ||
        drawn(element)) &&
      element.getClientRects().length > 0 &&
      !element.closest('.sr-only'),
  );
  for (const element of elements) {
    const style = getComputedStyle(element);
    const deliberate = style.textOverflow === 'ellipsis' && (element.title || element.getAttribute('aria-label'));
    if (deliberate) continue;
    if (style.display !== 'inline') {
      if (element.scrollWidth > element.clientWidth + 1 && !scrolls(style, 'x')) {
        problems.push(`${describe(element)} is ${element.scrollWidth}px wide in ${element.clientWidth}px`);
      }
      if (element.scrollHeight > element.clientHeight + 1 && !scrolls(style, 'y')) {
        problems.push(`${describe(element)} is ${element.scrollHeight}px tall in ${element.clientHeight}px`);
      }
    }
    const range = document.createRange();
    range.selectNodeContents(element);
    const text = drawn(element) ? element.getBoundingClientRect() : range.getBoundingClientRect();
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      const boxStyle = getComputedStyle(box);
      const rect = box.getBoundingClientRect();
      if (hides(boxStyle, 'x') && (text.left < rect.left - 1 || text.right > rect.right + 1)) {
        problems.push(`${describe(element)} reaches past the sides of ${describe(box).slice(0, 40)}`);
      }
      if (hides(boxStyle, 'y') && (text.top < rect.top - 1 || text.bottom > rect.bottom + 1)) {
        problems.push(`${describe(element)} reaches past the top or bottom of ${describe(box).slice(0, 40)}`);
      }
      // A panel that scrolls up and down shows what is below it when scrolled, but nothing past its sides.
      if (scrolls(boxStyle, 'x') || scrolls(boxStyle, 'y')) {
        if (text.left < rect.left - 1 || text.right > rect.right + 1) {
          problems.push(`${describe(element)} reaches past the sides of the scrolling ${describe(box).slice(0, 40)}`);
        }
        break;
      }
    }
  }
  // A control laid over a text that is not its own (a switch over a title beside it) hides part of it too.
  const controls = [...document.querySelectorAll('button, input, select, textarea, [role="switch"]')].filter(
    (control) => control.getClientRects().length > 0 && !control.closest('.sr-only'),
  );
  // A hint that floats over the layout (a tooltip) may lie over anything.
  const floats = (style) => ['absolute', 'fixed'].includes(style.position) && style.pointerEvents === 'none';
  for (const element of elements) {
    if (floats(getComputedStyle(element))) continue;
    const range = document.createRange();
    range.selectNodeContents(element);
    const lines = drawn(element) ? [element.getBoundingClientRect()] : [...range.getClientRects()];
    for (const control of controls) {
      if (control.contains(element) || element.contains(control)) continue;
      const box = control.getBoundingClientRect();
      const overlaps = lines.some(
        (line) =>
          Math.min(line.right, box.right) - Math.max(line.left, box.left) > 1 &&
          Math.min(line.bottom, box.bottom) - Math.max(line.top, box.top) > 1,
      );
      if (overlaps) problems.push(`${describe(element)} lies under ${describe(control).slice(0, 40)}`);
    }
  }
  // A placeholder is no text node: measured in the field's own font against the room inside the field.
  const canvas = document.createElement('canvas').getContext('2d');
  for (const field of document.querySelectorAll('input[placeholder]')) {
    const style = getComputedStyle(field);
    canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const needed = canvas.measureText(field.placeholder).width;
    if (needed > room + 1) problems.push(`placeholder "${field.placeholder}" needs ${Math.ceil(needed)}px in ${room}px`);
  }
  if (document.documentElement.scrollWidth > window.innerWidth) {
    problems.push(`the page is ${document.documentElement.scrollWidth}px wide`);
  }
  return problems;
}

const assertNothingClipped = async (page, view) => {
  assert.deepEqual(await page.evaluate(clippedTexts), [], `${view}: texts clipped`);
};

/** Scrolls the view's scrolling panel from top to bottom, checking and taking a picture at each step. */
async function checkScrolledView(page, name) {
  const height = await page.evaluate(() => document.querySelector('.glass-panel').scrollHeight);
  for (let top = 0, step = 0; top < height; top += WINDOW.height - 120, step += 1) {
    await page.evaluate((y) => document.querySelector('.glass-panel').scrollTo(0, y), top);
    await page.waitForTimeout(150);
    await shot(page, `${name}-${step}`);
    await assertNothingClipped(page, `${name} at ${top}px`);
  }
}

test('en-XA: the status panel, running and paused, shows every text whole', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage('en-XA');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en-XA');
  assert.match(await page.locator('h1').innerText(), /^\[.*\]$/, 'the heading comes from the pseudo-locale');
  await page.evaluate(() => Object.assign(window.__hoonk, { idle: 3725 }));
  await page.getByText(/01:02:05/).waitFor();
  await shot(page, 'en-XA-status-running');
  await assertNothingClipped(page, 'status running');

  await page.locator('section button').last().click(); // pause
  await page.getByText(/01:02:05/).waitFor({ state: 'detached' });
  await shot(page, 'en-XA-status-paused');
  await assertNothingClipped(page, 'status paused');
  assert.deepEqual(errors, []);
  await page.close();
});

test('en-XA: the settings panel shows every text whole, from top to bottom', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage('en-XA');
  await page.locator('header button').first().click();
  await page.locator('.glass-panel h1').waitFor();
  await page.waitForTimeout(900);
  await checkScrolledView(page, 'en-XA-settings');
  assert.deepEqual(errors, []);
  await page.close();
});

test('en-XA: the History view and its tables show every text whole', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage('en-XA');
  await page.locator('header button').nth(1).click();
  await page.locator('.glass-panel h1').waitFor();
  await page.locator('button[aria-expanded]').click(); // the numbers as tables
  await page.waitForTimeout(900);
  await checkScrolledView(page, 'en-XA-history');
  assert.deepEqual(errors, []);
  await page.close();
});

test('ar-XB: the page is laid out right to left', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage('ar-XB');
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
