// The history counts what it says, on the real app: a call on a real PulseAudio server (parec on its null
// source) without input adds no focus and is kept as time present without input, with its reason, in rows
// that never overlap; and the History view left open follows an alarm within seconds, from the back end's
// word that the history changed.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import {
  ARTIFACTS,
  button,
  focusWindowByTitle,
  launchWatching,
  sleep,
  startPulse,
  startXvfb,
  stopAll,
  tempDir,
  waitFor,
  x,
} from './harness.mjs';

const CALL = 'an application records from a microphone (sound server)';
const ALARM = 'Audio starting... 🔈';

const started = [];
const made = [];
after(async () => {
  await stopAll(started);
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

const localDate = (t) => {
  const d = new Date(t);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

// The status panel's Focus tile (this run), in seconds.
async function panelFocus(app) {
  const text = await app.inspector.evaluate(
    `document.querySelector('[role=group][aria-label="Focus"] p:not([aria-hidden])')?.textContent.trim()`,
  );
  const m = /^(\d+(?:\.\d)?)(s|m|h)$/.exec(text ?? '');
  assert.ok(m, `focus tile "${text}"`);
  return Number(m[1]) * { s: 1, m: 60, h: 3600 }[m[2]];
}

// The History view's figure `label` of today, as the user reads it.
const viewFigure = (app, label) =>
  app.inspector.evaluate(
    `[...document.querySelectorAll('dt')].find((dt) => dt.textContent.trim() === ${JSON.stringify(label)})?.nextElementSibling?.textContent.trim() ?? null`,
  );

function assertNoOverlaps(stretches) {
  for (let i = 1; i < stretches.length; i++) {
    assert.ok(
      stretches[i - 1].end <= stretches[i].start,
      `rows ${i - 1} and ${i} overlap: ${JSON.stringify(stretches.slice(i - 1, i + 1))}`,
    );
  }
}

test('20 s of a call without input add at most 1 s of focus, and are kept as a call beside the rest of the day', { timeout: 150000 }, async () => {
  const pulse = await startPulse();
  started.push(pulse);
  const xvfb = await startXvfb();
  started.push(xvfb);
  const app = await launchWatching(started, { xvfb, settings: { isRepeatEnabled: false }, env: pulse.env });
  // At the machine a few seconds, so that the day has time at it before the call.
  for (let i = 0; i < 4; i++) {
    await app.touch(900 + (i % 2) * 20, 600);
    await sleep(500);
  }
  const mark = app.mark();
  const call = pulse.record('source.null', 'Zoom');
  started.push(call);
  await app.waitForLine(`Present without input: ${CALL}`, { from: mark, timeout: 15000 });
  // A tick after the call began, so that the reading the panel shows is already held.
  await sleep(1200);
  const before = await panelFocus(app);
  await sleep(20000);
  const during = (await panelFocus(app)) - before;
  console.log(`focus grew by ${during} s over 20 s of a call without input`);
  assert.ok(during <= 1, `focus grew by ${during} s during the call`);
  await call.stop();
  await app.waitForLine('Present without input no more; idle time counts from now', { from: mark, timeout: 10000 });
  await app.touch(950, 650);
  await sleep(1500);

  // What the history holds, once the page sent what it counted.
  await app.inspector.evaluate(
    `window.webkit.messageHandlers.invoke.postMessage({ cmd: 'record_history', args: { entries: [] } }).then(() => true)`,
  );
  const today = localDate(Date.now());
  const { value: day } = await app.inspector.invoke('load_history_day', { date: today });
  console.log(JSON.stringify(day.stretches.map(({ state, start, end, reason }) => [state, reason ?? '', (end - start) / 1000])));
  assertNoOverlaps(day.stretches);
  const calls = day.stretches.filter((s) => s.state === 'present');
  assert.equal(calls.length, 1, JSON.stringify(day.stretches));
  assert.equal(calls[0].reason, 'call');
  const length = (calls[0].end - calls[0].start) / 1000;
  assert.ok(length >= 21 && length <= 26, `the call lasted ${length} s`);
  assert.ok(day.stretches.some((s) => s.state === 'active' && s.end <= calls[0].start), 'time at the machine before it');
  const { value: week } = await app.inspector.invoke('load_history_days', { from: today, to: today, today });
  const { presentSeconds, focusSeconds } = week.days[0];
  assert.ok(Math.abs(presentSeconds.call - length) <= 1, JSON.stringify(week.days[0]));
  // The day's focus is no more than the panel's: the call is not in it.
  assert.ok(focusSeconds <= (await panelFocus(app)) + 1, JSON.stringify(week.days[0]));

  // The export through the desktop's save dialog: its stretch rows of the day never cover one second twice.
  const out = tempDir('hoonk-export-');
  made.push(out);
  const target = join(out, 'days.csv');
  await app.inspector.evaluate(
    `(window.webkit.messageHandlers.invoke.postMessage({ cmd: 'export_history', args: {} }).then((v) => (window.__exported = v)), 0)`,
  );
  await focusWindowByTitle(xvfb.display, 'Export history');
  await x(xvfb.display, 'xdotool', ['key', 'ctrl+a']);
  await x(xvfb.display, 'xdotool', ['type', '--delay', '20', target]);
  await sleep(300);
  await x(xvfb.display, 'xdotool', ['key', 'Return']);
  await waitFor(() => app.inspector.evaluate('window.__exported ?? null'), { what: 'the reply of export_history' });
  const rows = readFileSync(target, 'utf8').trimEnd().split('\r\n').slice(1).map((line) => line.split(','));
  const stretches = rows
    .filter(([row]) => row === 'stretch')
    .map(([, , state, start, end, , , , , , , reason]) => ({ state, reason, start: Date.parse(start), end: Date.parse(end) }));
  console.log(rows.map((row) => row.join(',')).join('\n'));
  assertNoOverlaps(stretches);
  assert.deepEqual(
    stretches.filter((s) => s.state === 'present').map((s) => s.reason),
    ['call'],
  );
});

test('the History view left open shows an alarm within 5 s, and its figures never step back', { timeout: 120000 }, async () => {
  const app = await launchWatching(started, { settings: { isRepeatEnabled: true } });
  await app.waitViewable(true, 30000);
  await app.click(button(/^history$/i));
  await app.touch();
  // On a loaded machine an alarm may come before the view is open: count from what it shows first.
  const first = Number(
    await waitFor(async () => (/^\d+$/.test((await viewFigure(app, 'Nags')) ?? '') ? viewFigure(app, 'Nags') : null), {
      timeout: 15000,
      what: 'the view\'s Nags',
    }),
  );
  const longest = [];
  const watch = setInterval(async () => {
    longest.push(await viewFigure(app, 'Longest stretch').catch(() => null));
  }, 500);
  try {
    for (let nag = first + 1; nag <= first + 2; nag++) {
      const mark = app.mark();
      const alarm = await app.waitForLine(ALARM, { from: mark, timeout: 25000 });
      const shown = await waitFor(async () => ((await viewFigure(app, 'Nags')) === String(nag) ? Date.now() : null), {
        timeout: 10000,
        interval: 100,
        what: `Nags ${nag} in the open view`,
      });
      const after = (shown - alarm.at) / 1000;
      console.log(`nag ${nag} shown ${after.toFixed(2)} s after the alarm`);
      assert.ok(after <= 5, `nag ${nag} shown ${after} s after the alarm`);
    }
    const away = await viewFigure(app, 'Away');
    assert.notEqual(away, '0 s', 'the time away so far is shown');
    await app.screenshot(join(ARTIFACTS, 'open-through-alarms.png'));
  } finally {
    clearInterval(watch);
  }
  console.log(`longest stretch as shown: ${[...new Set(longest)].join(' → ')}`);
  const seen = longest.filter((text) => text !== null && text !== '–');
  for (let i = 1; i < seen.length; i++) {
    assert.ok(seen[i] === seen[i - 1] || !seen.slice(0, i).includes(seen[i]), `longest stretch flipped back: ${seen.join(', ')}`);
  }
});
