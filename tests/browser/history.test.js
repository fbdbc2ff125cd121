// The History view in Debian's Chromium at the window's real size, with a faked back end: light days and very
// long ones. Writes screenshots to tests/browser/artifacts/ for a person to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeBridge } from './fake-bridge.js';
import { WINDOW, artifacts, shot, useBrowser } from './browser.js';

const TEST_TIMEOUT_MS = 60_000;

const browser = useBrowser();


/**
 * Fills the fake history in the page: `days` gives each of the last seven days (0 = today) its figures;
 * `today` lists today's stretches as [state, from hour, to hour] and its nags as hours.
 */
function fillHistory({ days, today, nags, streak }) {
  const pad = (value) => String(value).padStart(2, '0');
  const dateOf = (offset) => {
    const day = new Date();
    day.setDate(day.getDate() - offset);
    return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
  };
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const at = (hours) => midnight.getTime() + hours * 3_600_000;
  const history = window.__hoonk.history;
  history.streak = streak;
  days.forEach((figures, offset) => {
    if (figures) history.days[dateOf(offset)] = figures;
  });
  history.details[dateOf(0)] = {
    stretches: today.map(([state, from, to]) => ({ state, start: at(from), end: at(to), utcOffset: 0 })),
    nags: nags.map((hours) => ({ at: at(hours), utcOffset: 0 })),
  };
}

async function openHistory(fixture) {
  const page = await browser.context.newPage();
  const log = { errors: [], requests: [] };
  page.on('pageerror', (error) => log.errors.push(error.message));
  page.on('request', (request) => log.requests.push(request.url()));
  await page.addInitScript(installFakeBridge);
  await page.addInitScript(fillHistory, fixture);
  await page.goto(browser.server.origin);
  await page.getByRole('heading', { name: 'Current Status' }).waitFor();
  return { page, log };
}

/** Nothing in the view is wider than the window, and the panel only scrolls up and down. */
async function assertFits(page) {
  const sizes = await page.evaluate(() => {
    const panel = document.querySelector('h1').closest('.glass-panel');
    return {
      page: document.documentElement.scrollWidth,
      panel: panel.scrollWidth,
      panelBox: panel.clientWidth,
    };
  });
  assert.ok(sizes.page <= WINDOW.width, `page ${JSON.stringify(sizes)}`);
  assert.ok(sizes.panel <= sizes.panelBox, `panel ${JSON.stringify(sizes)}`);
}

const scrollPanel = (page, top) =>
  page.evaluate((y) => document.querySelector('h1').closest('.glass-panel').scrollTo(0, y), top);

test('a light day: opened by keyboard, loaded only then, fits the window', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openHistory({
    streak: 2,
    days: [
      { focusSeconds: 1500, nags: 1, awaySeconds: 180, longestActiveSeconds: 1080 },
      { focusSeconds: 2400, nags: 0, awaySeconds: 0, longestActiveSeconds: 2400 },
    ],
    today: [
      ['active', 9.1, 9.4],
      ['away', 9.4, 9.45],
      ['active', 9.45, 9.75],
    ],
    nags: [9.43],
  });
  await page.getByText('2d').waitFor();
  await shot(page, 'history-status-streak');
  assert.ok(!log.requests.some((url) => url.includes('HistoryView')), 'the view is not loaded before it opens');

  await page.getByRole('button', { name: 'History' }).focus();
  await page.keyboard.press('Enter');
  const heading = page.getByRole('heading', { name: 'History', level: 1 });
  await heading.waitFor();
  assert.ok(log.requests.some((url) => url.includes('HistoryView')), 'the view loads when it opens');
  assert.equal(await heading.evaluate((element) => element === document.activeElement), true);
  await page.waitForTimeout(700); // the entrance
  await assertFits(page);
  await shot(page, 'history-light-top');

  await scrollPanel(page, 260);
  await page.getByRole('img', { name: /^Away/ }).hover();
  await page.waitForTimeout(200);
  await shot(page, 'history-light-timeline-hover');

  await scrollPanel(page, 10_000);
  await shot(page, 'history-light-bottom');
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('long values: 10 hours, 99 nags, a busy strip, tables, confirm and a long path', { timeout: TEST_TIMEOUT_MS }, async () => {
  const busy = [];
  for (let hour = 6; hour < 22; hour += 0.5) busy.push([busy.length % 3 === 1 ? 'away' : 'active', hour, hour + 0.5]);
  busy.splice(4, 1, ['paused', 8, 8.5]);
  busy.splice(8, 1, ['present', 10, 10.5]);
  const long = {
    focusSeconds: 36_000,
    nags: 99,
    awaySeconds: 17_940,
    longestActiveSeconds: 35_999,
    presentSeconds: { call: 35_999, locked: 35_999, inhibitor: 3_600, fullscreen: 600, dnd: 60, unknown: 1 },
  };
  const { page, log } = await openHistory({
    streak: 365,
    days: [long, long, null, { ...long, focusSeconds: 7500, nags: 5 }, long, long, long],
    today: busy,
    nags: Array.from({ length: 99 }, (_, index) => 6 + index * 0.16),
  });
  await page.getByText('365d').waitFor();
  await shot(page, 'history-long-status');
  await page.getByRole('button', { name: 'History' }).click();
  await page.getByRole('heading', { name: 'History', level: 1 }).waitFor();
  await page.getByText('10 h 00 min').first().waitFor();
  await page.waitForTimeout(700);
  await assertFits(page);
  await shot(page, 'history-long-top');

  await scrollPanel(page, 230);
  await page.getByRole('img').first().focus();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.waitForTimeout(200);
  await shot(page, 'history-long-timeline-keyboard');

  await page.getByRole('button', { name: 'Show the numbers' }).click();
  await assertFits(page);
  await scrollPanel(page, 520);
  await shot(page, 'history-long-tables');

  await page.evaluate(() => {
    window.__hoonk.history.exportReply = { path: '/home/someone/Documents/a-rather-long-folder-name/hoonk-history.csv' };
  });
  await page.getByRole('button', { name: 'Export CSV' }).click();
  const written = page.getByRole('status').filter({ hasText: 'Written to' });
  await written.waitFor();
  await scrollPanel(page, 100_000);
  const line = await written.boundingBox();
  const panel = await page.locator('.glass-panel').first().boundingBox();
  assert.ok(line.y + line.height <= panel.y + panel.height, `the status line is not clipped: ${JSON.stringify({ line, panel })}`);
  await shot(page, 'history-long-written');
  await page.getByRole('button', { name: 'Clear history' }).click();
  await page.getByRole('alertdialog').waitFor();
  await scrollPanel(page, 100_000);
  await assertFits(page);
  await shot(page, 'history-long-confirm');

  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.getByText('History cleared').waitFor();
  await scrollPanel(page, 0);
  await shot(page, 'history-cleared');
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('history not kept: the view says why', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page } = await openHistory({ streak: 0, days: [], today: [], nags: [] });
  // The back end says so as it happens: its reply to the next read, and its message on the channel.
  await page.evaluate(() => {
    Object.assign(window.__hoonk.history, { recording: false, reason: 'disk-full' });
    const detail = { name: 'history-status', payload: { kept: false, reason: 'disk-full' } };
    window.dispatchEvent(new CustomEvent('hoonk:backend', { detail }));
  });
  await page.getByRole('button', { name: 'History' }).click();
  await page.getByText(/^History is not being kept: the disk is full\. It starts again/).first().waitFor();
  await page.waitForTimeout(700);
  await shot(page, 'history-not-kept');
  await page.close();
});

test('the focus stays in the view: after a week step that reaches this week, and after Clear', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, log } = await openHistory({
    streak: 1,
    days: [{ focusSeconds: 600, nags: 1, awaySeconds: 0, longestActiveSeconds: 600 }],
    today: [['active', 9, 9.2]],
    nags: [9.1],
  });
  await page.getByRole('button', { name: 'History' }).click();
  await page.getByRole('heading', { name: 'History', level: 1 }).waitFor();
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent?.trim() ?? '');

  await page.getByRole('button', { name: 'Previous week' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'Week', exact: true }).waitFor();
  await page.getByRole('button', { name: 'Next week' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('heading', { name: 'This week' }).waitFor();
  assert.equal(await focused(), 'Next week');
  assert.equal(await page.getByRole('button', { name: 'Next week' }).getAttribute('aria-disabled'), 'true');

  await page.getByRole('button', { name: 'Clear history' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('alertdialog').waitFor();
  await page.getByRole('button', { name: 'Clear all' }).focus();
  await page.keyboard.press('Enter');
  await page.getByText('History cleared').waitFor();
  assert.equal(await focused(), 'Clear history');
  assert.deepEqual(log.errors, []);
  await page.close();
});
