// What the language tests share: the page opened in a given language with a faked back end and a full day of
// history, and the check that every text of a view shows whole (not clipped by its box or a box around it, not
// lying under a control beside it), scrolled from top to bottom with a picture at each step.
import assert from 'node:assert/strict';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, shot } from './browser.js';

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
  history.days[today] = {
    focusSeconds: 37_800,
    nags: 21,
    awaySeconds: 7_500,
    longestActiveSeconds: 10_860,
    presentSeconds: { call: 9_000, locked: 3_600, inhibitor: 1_200, fullscreen: 600, dnd: 300, unknown: 60 },
  };
  history.details[today] = {
    stretches: [
      { state: 'active', start: at(0.2), end: at(0.3), utcOffset: 0 },
      { state: 'away', start: at(0.3), end: at(0.35), utcOffset: 0 },
      { state: 'present', start: at(0.35), end: at(0.4), utcOffset: 0, reason: 'inhibitor' },
      { state: 'paused', start: at(0.4), end: at(0.45), utcOffset: 0 },
    ],
    nags: [{ at: at(0.32), utcOffset: 0 }],
  };
}

/** The page in `tag`, its fake back end set up, then `prepare` (an init script) run before the page's own. */
export async function openPage(browser, tag, prepare = null) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(setLanguage, tag);
  await page.addInitScript(installFakeBridge);
  await page.addInitScript(fillHistory);
  if (prepare) await page.addInitScript(prepare);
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
export function clippedTexts() {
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
  // What a scrolling box around a text hides of it is scrolled away, not lying under anything.
  const scrolledInto = (element, line) => {
    let { left, right, top, bottom } = line;
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      const boxStyle = getComputedStyle(box);
      if (!scrolls(boxStyle, 'x') && !scrolls(boxStyle, 'y')) continue;
      const rect = box.getBoundingClientRect();
      [left, right, top, bottom] = [Math.max(left, rect.left), Math.min(right, rect.right), Math.max(top, rect.top), Math.min(bottom, rect.bottom)];
    }
    return { left, right, top, bottom };
  };
  for (const element of elements) {
    if (floats(getComputedStyle(element))) continue;
    const range = document.createRange();
    range.selectNodeContents(element);
    const lines = (drawn(element) ? [element.getBoundingClientRect()] : [...range.getClientRects()]).map((line) => scrolledInto(element, line));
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

export const assertNothingClipped = async (page, view) => {
  assert.deepEqual(await page.evaluate(clippedTexts), [], `${view}: texts clipped`);
};

/** Scrolls the view's scrolling panel from top to bottom, checking and taking a picture at each step. */
export async function checkScrolledView(page, name) {
  const height = await page.evaluate(() => document.querySelector('.glass-panel').scrollHeight);
  for (let top = 0, step = 0; top < height; top += WINDOW.height - 120, step += 1) {
    await page.evaluate((y) => document.querySelector('.glass-panel').scrollTo(0, y), top);
    await page.waitForTimeout(150);
    await shot(page, `${name}-${step}`);
    await assertNothingClipped(page, `${name} at ${top}px`);
  }
}

// The idle clock at 1:02:05 in Latin or Arabic digits.
const CLOCK = /01:02:05|٠١:٠٢:٠٥/;

/** The status panel, running and paused: every text whole. */
export async function checkStatusPanel(browser, tag) {
  const { page, errors } = await openPage(browser, tag);
  await page.evaluate(() => Object.assign(window.__hoonk, { idle: 3725 }));
  await page.getByText(CLOCK).waitFor();
  await shot(page, `${tag}-status-running`);
  await assertNothingClipped(page, `${tag}: status running`);

  await page.locator('section button').last().click(); // pause
  await page.getByText(CLOCK).waitFor({ state: 'detached' });
  await shot(page, `${tag}-status-paused`);
  await assertNothingClipped(page, `${tag}: status paused`);
  assert.deepEqual(errors, []);
  await page.close();
}

/** The settings panel from top to bottom: every text whole. */
export async function checkSettingsPanel(browser, tag) {
  const { page, errors } = await openPage(browser, tag);
  await page.locator('header button').first().click();
  await page.locator('.glass-panel h1').waitFor();
  await page.waitForTimeout(900);
  await checkScrolledView(page, `${tag}-settings`);
  assert.deepEqual(errors, []);
  await page.close();
}

/** The History view with its tables shown, from top to bottom: every text whole. */
export async function checkHistoryView(browser, tag) {
  const { page, errors } = await openPage(browser, tag);
  await page.locator('header button').nth(1).click();
  await page.locator('.glass-panel h1').waitFor();
  await page.locator('button[aria-expanded]').click(); // the numbers as tables
  await page.waitForTimeout(900);
  await checkScrolledView(page, `${tag}-history`);
  assert.deepEqual(errors, []);
  await page.close();
}

// What the status panel can say at once, each as the back end makes it happen. The inhibitor's reason is long on
// purpose: a browser's own words, as a German desktop passes them on.
const NOTICES = {
  quiet: () => {
    const reasons = [{ kind: 'inhibitor', appId: 'org.mozilla.firefox', appName: 'Firefox Webbrowser', detail: 'Videowiedergabe im Vollbild läuft' }];
    const presence = { quiet: true, reasons, seen: [], idleHiddenByInhibitors: true };
    window.__hoonk.presence = presence;
    window.dispatchEvent(new CustomEvent('hoonk:backend', { detail: { name: 'presence', payload: presence } }));
  },
  history: () => {
    Object.assign(window.__hoonk.history, { recording: false, reason: 'disk-full' });
  },
  alarm: () => {
    const payload = { kind: 'alarm', ok: false, reason: 'no-output', detail: 'no device' };
    window.dispatchEvent(new CustomEvent('hoonk:backend', { detail: { name: 'play-result', payload } }));
  },
  preview: () => {
    const payload = { kind: 'preview', ok: false, reason: 'cannot-decode', detail: 'not audio' };
    window.dispatchEvent(new CustomEvent('hoonk:backend', { detail: { name: 'play-result', payload } }));
  },
};

/** Where the status card and the parts that must always show lie, against the window. */
function statusCardLayout() {
  const card = document.querySelector('h1').closest('.rounded-3xl');
  const box = (element) => {
    const { top, bottom, left, right } = element.getBoundingClientRect();
    return { top, bottom, left, right };
  };
  const pause = [...card.querySelectorAll('button')].at(-1);
  return {
    window: { top: 0, bottom: window.innerHeight, left: 0, right: window.innerWidth },
    card: box(card),
    parts: {
      heading: box(card.querySelector('h1')),
      gear: box(card.querySelector('header button')),
      idle: box(card.querySelector('header p.font-mono')),
      pause: box(pause),
    },
  };
}

const inside = (inner, outer) =>
  inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1 && inner.left >= outer.left - 1 && inner.right <= outer.right + 1;

/**
 * The status panel with each notice alone, then all at once: the card stays inside the window, its heading,
 * gear, idle line and pause button show whole inside it, and no text is clipped (the middle may scroll).
 */
export async function checkStatusNotices(browser, tag) {
  const states = [...Object.keys(NOTICES).map((name) => [name]), Object.keys(NOTICES)];
  for (const names of states) {
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript(setLanguage, tag);
    await page.addInitScript(installFakeBridge);
    await page.addInitScript(fillHistory);
    // The history's state is read once as the page starts.
    if (names.includes('history')) await page.addInitScript(NOTICES.history);
    await page.goto(browser.server.origin);
    await page.locator('h1').filter({ hasNotText: 'HOOONK' }).waitFor();
    await page.evaluate(() => Object.assign(window.__hoonk, { idle: 3725 }));
    await page.getByText(CLOCK).waitFor();
    for (const name of names) if (name !== 'history') await page.evaluate(NOTICES[name]);
    await page.waitForFunction((count) => document.querySelectorAll('[role="status"]').length >= count, names.length);
    await page.waitForTimeout(600);
    const label = `${tag}: status with ${names.join(' + ')}`;
    await shot(page, `${tag}-status-${names.join('-')}`);
    const layout = await page.evaluate(statusCardLayout);
    assert.ok(inside(layout.card, layout.window), `${label}: the card ${JSON.stringify(layout.card)} leaves the window`);
    for (const [part, box] of Object.entries(layout.parts)) {
      assert.ok(inside(box, layout.card) && inside(box, layout.window), `${label}: the ${part} ${JSON.stringify(box)} does not show whole`);
    }
    await assertNothingClipped(page, label);
    assert.deepEqual(errors, [], label);
    await page.close();
  }
}
