// Closed to the tray the page renders nothing, yet the monitor keeps counting: alarms sound on time while
// hidden, the window shows the current counts the moment it is shown again, and showing and hiding it as
// often as one likes loses no tick.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startXvfb, launchApp, waitFor, PAGE_TEXT } from './harness.mjs';

let xvfb;
let app;
let page;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { trayHost: true });
  await app.waitViewable(true, 15000);
  page = await app.connectInspector();
  await app.chooseThreshold('10s');
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
});

const alarmsSince = (mark) =>
  app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === 'Audio starting... 🔈');

// Shows the window through the page's own command and gives the page's text as it stands right after the
// page learns it is visible, before the monitor's next tick can render anything.
async function showAndReadAtOnce() {
  await page.evaluate(`(() => {
    window.__shownText = new Promise((resolve) => {
      const onChange = () => {
        if (document.visibilityState !== 'visible') return;
        document.removeEventListener('visibilitychange', onChange);
        setTimeout(() => resolve(${PAGE_TEXT}), 0);
      };
      document.addEventListener('visibilitychange', onChange);
    });
  })()`);
  assert.deepEqual(await page.invoke('show_main_window'), { value: null });
  const text = await page.evaluate('window.__shownText');
  await app.waitViewable(true);
  return text;
}

async function hide() {
  await app.closeWindow();
  await app.waitViewable(false);
  await waitFor(async () => (await page.evaluate('document.visibilityState')) === 'hidden', { what: 'a hidden page' });
}

const statusOf = (text) => ({
  nags: Number(text.match(/Nags\s*(\d+)/i)?.[1]),
  idle: text.match(/Idle for (\d\d):(\d\d):(\d\d)/)?.slice(1).reduce((s, part) => s * 60 + Number(part), 0),
});

test('alarms sound and count while hidden, and the window shows them the moment it is shown', { timeout: 90000 }, async () => {
  const lastInput = await app.touch();
  const mark = app.mark();
  await hide();
  const stale = await page.evaluate(PAGE_TEXT);

  await waitFor(() => alarmsSince(mark).length >= 2, { timeout: 30000, interval: 200, what: 'two alarms' });
  // Nothing was rendered while nobody could see it.
  assert.equal(await page.evaluate(PAGE_TEXT), stale);

  const shown = statusOf(await showAndReadAtOnce());
  const idleNow = (Date.now() - lastInput) / 1000;
  assert.equal(shown.nags, 2);
  assert.ok(shown.idle >= 20 && shown.idle <= idleNow, `idle ${shown.idle} s shown at ${idleNow.toFixed(1)} s`);
});

test('showing and hiding the window again and again loses no tick', { timeout: 90000 }, async () => {
  const lastInput = await app.touch();
  const mark = app.mark();
  const nagsBefore = statusOf(await page.evaluate(PAGE_TEXT)).nags;
  // Toggle the window all through two thresholds; each alarm must still come at its own multiple.
  while (alarmsSince(mark).length < 2) {
    await hide();
    await showAndReadAtOnce();
    if (Date.now() - lastInput > 30000) break;
  }
  const [first, second] = alarmsSince(mark).map((l) => (l.at - lastInput) / 1000);
  assert.ok(first >= 9.5 && first <= 11.6, `first alarm at ${first} s`);
  assert.ok(second >= 19.5 && second <= 21.6, `second alarm at ${second} s`);
  // The loop ends with the window shown, where every count renders as it changes.
  await waitFor(async () => statusOf(await page.evaluate(PAGE_TEXT)).nags === nagsBefore + 2, {
    timeout: 3000,
    what: `${nagsBefore + 2} nags on the status panel`,
  });
});
