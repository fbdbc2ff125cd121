// Lengths and times of day in the engine's own Intl, as the page runs it: a length under a minute reads as
// seconds alone in every language the page ships (Node has no Intl.DurationFormat, so only a browser runs that
// branch), and the working-hours fields show each language's clock and save a typed time as typed, under the C
// locale's tag (English on the 24-hour clock), English (United States), German and Arabic (Egypt).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { useBrowser } from './browser.js';
import { openPage } from './clipping.js';

const TEST_TIMEOUT_MS = 120_000;

const browser = useBrowser();

const TAGS = ['en-US', 'de-DE', 'fr-FR', 'es-ES', 'it-IT', 'pt-BR', 'nl-NL', 'pl-PL', 'ru-RU', 'ja-JP', 'zh-CN', 'ar-EG'];

test('a day away for 46 seconds reads as 46 seconds alone in every language', { timeout: TEST_TIMEOUT_MS }, async () => {
  const seen = {};
  for (const tag of TAGS) {
    const { page, errors } = await openPage(browser, tag);
    const expected = await page.evaluate((locale) => {
      const day = new Date();
      const today = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
      window.__hoonk.history.days[today].awaySeconds = 46;
      // The engine's own words for 46 seconds; English writes its own "46 s".
      return locale.startsWith('en') ? '46\u00a0s' : new Intl.DurationFormat(locale, { style: 'short' }).format({ seconds: 46 });
    }, tag);
    await page.locator('header button').nth(1).click();
    await page.locator('.glass-panel h1').waitFor();
    const figure = page.locator('#history-today').locator('xpath=ancestor::section[1]').getByText(expected, { exact: true });
    await figure.first().waitFor({ timeout: 10_000 });
    seen[tag] = expected;
    assert.doesNotMatch(expected, /^[0٠]/, `${tag}: ${expected}`);
    assert.deepEqual(errors, [], tag);
    await page.close();
  }
  console.log(seen);
});

// What each clock shows for 13:30, and typed texts with the time each must save.
const CLOCKS = [
  ['en-u-hc-h23', '13:30', [['13:45', '13:45'], ['7', '07:00'], ['1330', '13:30']]],
  ['en-US', '1:30 PM', [['13:45', '13:45'], ['2:15 PM', '14:15'], ['12:00 AM', '00:00']]],
  ['de-DE', '13:30', [['13:45', '13:45'], ['8.15', '08:15']]],
  ['ar-EG', '١:٣٠ م', [['١٣:٤٥', '13:45'], ['٢:١٥ م', '14:15'], ['13:45', '13:45']]],
];

for (const [tag, shown, typings] of CLOCKS) {
  test(`${tag}: the working-hours fields show ${shown} for 13:30 and save typed times as typed`, { timeout: TEST_TIMEOUT_MS }, async () => {
    const { page, errors } = await openPage(browser, tag, () => {
      window.__hoonk.settings = {
        idleThreshold: 180,
        isRepeatEnabled: true,
        activeSoundId: 'default',
        sounds: [],
        workingHours: { enabled: true, days: [[{ start: '13:30', end: '18:00' }], [], [], [], [], [], []] },
      };
    });
    await page.locator('header button').first().click();
    await page.locator('.glass-panel h1').waitFor();
    const start = page.locator('input[dir="auto"]').first();
    const plain = (text) => text.replace(/[\u00a0\u202f\u200f\u061c]/g, ' ').trim();
    assert.equal(plain(await start.inputValue()), plain(shown));
    for (const [typed, saved] of typings) {
      await start.fill(typed);
      await start.press('Enter');
      await page.waitForFunction((time) => window.__hoonk.settings?.workingHours?.days?.[0]?.[0]?.start === time, saved);
      assert.equal(await start.getAttribute('aria-invalid'), 'false', `${tag}: ${typed}`);
    }
    // A time that is none is refused where it was typed, and nothing is saved.
    await start.fill('25:99');
    await start.press('Enter');
    assert.equal(await start.getAttribute('aria-invalid'), 'true');
    assert.equal(await page.evaluate(() => window.__hoonk.settings.workingHours.days[0][0].start), typings.at(-1)[1]);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// Not a time, but the same field's neighbour: the custom wait's message, refused under the window's bottom edge,
// scrolls into sight whole (German's is the longest).
test('de-DE: the custom wait field’s message shows whole in the window', { timeout: TEST_TIMEOUT_MS }, async () => {
  const { page, errors } = await openPage(browser, 'de-DE');
  await page.locator('header button').first().click();
  await page.locator('.glass-panel h1').waitFor();
  await page.waitForTimeout(900);
  const field = page.locator('input[inputmode="numeric"]');
  for (const typed of ['abc', '99999999', '2.5']) {
    await field.fill(typed);
    await field.press('Enter');
    const message = page.getByRole('alert');
    await message.waitFor();
    await page.waitForTimeout(300);
    const box = await message.boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= 500, `${typed}: the message lies at ${box.y}–${box.y + box.height}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
