// The four commands, called from the real page of the real app: replies, console lines, sound in SDL's disk
// output, the window, and the system idle time of a real X server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, x, sleep, tempDir, waitFor, audioStats } from './harness.mjs';

let xvfb;
let app;
let page;
before(async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { trayHost: true });
  await app.waitViewable(true, 15000);
  page = await app.connectInspector();
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
});

test('the idle source is chosen once at start-up', async () => {
  assert.deepEqual(
    // What else counts as presence follows the source's name (presence.test.mjs).
    app.out().filter((l) => l.startsWith('Idle time source:')).map((l) => l.split(';')[0]),
    ['Idle time source: X11 XScreenSaver'],
  );
});

test('get_idle_time counts whole seconds of the whole desktop and input resets it', async () => {
  await x(xvfb.display, 'xdotool', ['mousemove', '900', '700']);
  const fresh = await page.invoke('get_idle_time');
  assert.ok(Number.isInteger(fresh.value) && fresh.value <= 1, JSON.stringify(fresh));
  await sleep(2300);
  const later = (await page.invoke('get_idle_time')).value;
  assert.ok(later >= 2 && later <= 3, `idle ${later} after 2.3 s`);
  // Input outside our window counts just as well.
  await x(xvfb.display, 'xdotool', ['key', 'shift']);
  assert.equal((await page.invoke('get_idle_time')).value, 0);
});

test('the page reads get_idle_time in its own process, and the same value the bridge gives', async () => {
  assert.equal(await page.evaluate('typeof window.hoonkIdleSeconds'), 'function');
  await x(xvfb.display, 'xdotool', ['mousemove', '910', '710']);
  await sleep(2300);
  // Read the page's, the bridge's, then the page's again: a second may tick over in between, never more.
  const [before, bridge, after] = await page.evaluate(
    `(async () => [hoonkIdleSeconds(), await window.webkit.messageHandlers.invoke.postMessage({ cmd: 'get_idle_time', args: {} }), hoonkIdleSeconds()])()`,
  );
  assert.ok(before >= 2 && Number.isInteger(before), `page ${before}`);
  assert.ok(before <= bridge && bridge <= after && after - before <= 1, `page ${before}, bridge ${bridge}, page ${after}`);
  await x(xvfb.display, 'xdotool', ['key', 'shift']);
  assert.deepEqual(await page.evaluate('[hoonkIdleSeconds(), hoonkIdleSeconds()]'), [0, 0]);
});

test('play_sound resolves the name, queues it and it sounds; stop_sound stops it', async () => {
  const mark = app.mark();
  assert.deepEqual(await page.invoke('play_sound', {}), { value: null });
  await app.waitForLine('Audio starting... 🔈', { from: mark });
  const lines = app.out().slice(-4);
  assert.equal(lines[0], 'Request to play sound: hoooonk.mp3');
  assert.match(lines[1], /^🎯 SUCCESS: Resolved path to: ".*\/music\/hoooonk\.mp3"$/);
  assert.match(lines[2], /^Told to Play: ".*\/music\/hoooonk\.mp3"$/);
  const sound = await waitFor(() => (app.audio().peak > 5000 ? app.audio() : null), {
    timeout: 5000,
    interval: 50,
    what: 'the sound in the disk output',
  });
  assert.ok(sound.peak > 5000, `the disk output holds the sound (peak ${sound.peak})`);
  const stopMark = app.mark();
  assert.deepEqual(await page.invoke('stop_sound'), { value: null });
  await app.waitForLine('Told to Stop 🔇', { from: stopMark });
});

test('play_sound errors: a name found nowhere, and a name that is not text', async () => {
  const mark = app.mark();
  assert.deepEqual(await page.invoke('play_sound', { name: 'nowhere.mp3' }), {
    rejected: "❌ ERROR: Sound file 'nowhere.mp3' not found in any location!",
  });
  await app.waitForLine("❌ ERROR: Sound file 'nowhere.mp3' not found in any location!", { stream: 'err', from: mark });
  const typed = await page.invoke('play_sound', { name: 5 });
  assert.match(typed.rejected, /name.*play_sound/);
  await sleep(300);
  assert.deepEqual(
    app.lines.slice(mark).filter((l) => l.stream === 'out').map((l) => l.text),
    ['Request to play sound: nowhere.mp3'],
    'the wrongly typed call wrote nothing',
  );
});

test('show_main_window brings a hidden window back', async () => {
  await app.closeWindow();
  await app.waitViewable(false);
  assert.deepEqual(await page.invoke('show_main_window'), { value: null });
  await app.waitViewable(true);
});

test('with no audio output at start, each play tries again and sounds once one opens', async () => {
  // SDL's disk driver cannot open its file while the folder is missing: a sound server that is not up yet.
  const later = join(tempDir(), 'later');
  const raw = join(later, 'audio.raw');
  const late = await launchApp(xvfb, { env: { SDL_DISKAUDIOFILE: raw } });
  try {
    await late.waitForLine(/^Failed to get output stream: /, { stream: 'err', timeout: 15000 });
    const p = await late.connectInspector();
    let mark = late.mark();
    assert.deepEqual(await p.invoke('play_sound', { name: 'uoooo.mp3' }), { value: null });
    await late.waitForLine(/^Failed to create sink: /, { stream: 'err', from: mark });
    assert.deepEqual(await p.invoke('stop_sound'), { value: null });

    mkdirSync(later);
    mark = late.mark();
    assert.deepEqual(await p.invoke('play_sound', { name: 'uoooo.mp3' }), { value: null });
    await late.waitForLine('Audio starting... 🔈', { from: mark });
    await waitFor(() => audioStats(raw).peak > 5000, { timeout: 15000, what: 'the sound in the disk output' });
    assert.equal(
      late.err().filter((line) => /^Failed to get output stream: /.test(line)).length,
      1,
      'the missing output was said once',
    );
  } finally {
    await late.stop();
  }
});
