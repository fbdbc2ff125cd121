// Settings that outlive a run, on the real app with its own configuration folder: changes made with the pointer
// survive a restart (an imported sound included), a damaged file (or a pipe or device in its place) is moved
// aside, values edited by hand are read alike by the page and the back end, a write cut short never costs the
// settings before it, and the Launch at login switch writes and withdraws the autostart entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, launchApp, tempDir, x, waitFor, sleep, button, focusWindowByTitle, ROOT, ARTIFACTS } from './harness.mjs';

let xvfb;
const made = [];
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

function configFolder() {
  const dir = tempDir('hoonk-config-');
  made.push(dir);
  return dir;
}

const settingsFile = (config) => join(config, 'hoonk', 'settings.json');
const readSettings = (config) => JSON.parse(readFileSync(settingsFile(config), 'utf8'));

// Starts the app on `config` and opens its settings panel with the pointer.
async function startInSettings(config, options = {}) {
  const app = await launchApp(xvfb, { ...options, env: { XDG_CONFIG_HOME: config, ...options.env } });
  await app.waitViewable(true, 30000);
  const page = await app.connectInspector();
  await sleep(500);
  await app.click(button(/^settings$/i));
  await waitFor(() => page.evaluate("document.body.innerText.includes('Sounds Gallery')"), { what: 'the settings' });
  await sleep(700);
  return { app, page };
}

const pressed = (page, label) =>
  page.evaluate(`${button(new RegExp(`^${label}$`))}?.getAttribute('aria-pressed')`);
const switchState = (page, name) =>
  page.evaluate(
    `[...document.querySelectorAll('[role=switch]')].find((s) => (s.getAttribute('aria-labelledby') ? document.getElementById(s.getAttribute('aria-labelledby')).textContent : s.textContent).trim() === ${JSON.stringify(name)})?.getAttribute('aria-checked')`,
  );
const activeSoundName = (page) =>
  page.evaluate("[...document.querySelectorAll('li')].find((li) => /\\bactive\\b/i.test(li.innerText))?.getAttribute('aria-label')");

test('changes made with the pointer survive a restart, an imported sound included', { timeout: 120000 }, async () => {
  const config = configFolder();
  const files = configFolder();
  const song = join(files, 'Bell Song.mp3');
  copyFileSync(join(ROOT, 'public/music/uoooo.mp3'), song);

  const { app: first, page } = await startInSettings(config);
  try {
    await first.click(button(/^45 seconds$/));
    await first.click(button(/^repeats$/i));
    await first.click(button(/click to upload/i));
    await focusWindowByTitle(xvfb.display, 'Open File');
    await x(xvfb.display, 'xdotool', ['key', 'ctrl+l']);
    await x(xvfb.display, 'xdotool', ['type', '--delay', '20', song]);
    await sleep(300);
    await x(xvfb.display, 'xdotool', ['key', 'Return']);
    await waitFor(() => page.evaluate("!!document.querySelector('li[aria-label=\"Bell Song.mp3\"]')"), {
      what: 'the imported entry',
    });
    await first.click(`document.querySelector('li[aria-label="Bell Song.mp3"] button[aria-label="Set Bell Song.mp3 as default"]')`);
    await waitFor(() => existsSync(settingsFile(config)) && readSettings(config).sounds?.length === 1 && readSettings(config).activeSoundId === readSettings(config).sounds[0].id, {
      what: 'the saved settings',
    });
  } finally {
    await first.stop();
  }
  const saved = readSettings(config);
  assert.equal(saved.version, 1);
  assert.equal(saved.idleThreshold, 45);
  assert.equal(saved.isRepeatEnabled, false);
  assert.deepEqual(saved.sounds.map(({ name, file }) => ({ name, file })), [{ name: 'Bell Song.mp3', file: song }]);
  assert.deepEqual(readdirSync(join(config, 'hoonk')), ['settings.json'], 'no temporary file is left');

  const { app: second, page: again } = await startInSettings(config);
  try {
    assert.equal(await pressed(again, '45 seconds'), 'true');
    assert.equal(await switchState(again, 'Repeats'), 'false');
    assert.equal(await activeSoundName(again), 'Bell Song.mp3');
    assert.deepEqual(second.err().filter((line) => /settings/i.test(line)), []);
  } finally {
    await second.stop();
  }
});

test('a damaged settings file is moved aside and the app starts with the defaults', { timeout: 60000 }, async () => {
  const config = configFolder();
  mkdirSync(join(config, 'hoonk'));
  const damaged = '{"version": 1, "idleThreshold": 45, "sounds": [';
  writeFileSync(settingsFile(config), damaged);

  const { app, page } = await startInSettings(config);
  try {
    const line = app.err().filter((l) => /settings/i.test(l));
    assert.equal(line.length, 1, line.join('\n'));
    assert.match(line[0], /is damaged \(not JSON\): moved it to ".*settings\.json\.bad-\d{8}T\d{6}Z"; using the defaults/);
    const aside = readdirSync(join(config, 'hoonk'));
    assert.equal(aside.length, 1);
    assert.equal(readFileSync(join(config, 'hoonk', aside[0]), 'utf8'), damaged);
    assert.equal(await pressed(page, '3 minutes'), 'true');

    // The next change writes a sound file beside the one set aside.
    await app.click(button(/^10 seconds$/));
    await waitFor(() => existsSync(settingsFile(config)) && readSettings(config).idleThreshold === 10, {
      what: 'the new settings file',
    });
  } finally {
    await app.stop();
  }
});

// The page and the back end read a hand-edited file alike (tests/contract/setting-rules.json holds the cases): a
// thirteenth range on a day loses that range alone, a range whose start equals its end (a whole day) stays, and a
// pause end no date can hold is no pause. The panel says so in words, and a restart reads back what was kept.
test('working hours and a pause end edited by hand are read alike by both halves, and kept so across a restart', { timeout: 120000 }, async () => {
  const config = configFolder();
  mkdirSync(join(config, 'hoonk'));
  const range = (hour) => ({ start: `${String(hour).padStart(2, '0')}:00`, end: `${String(hour).padStart(2, '0')}:30` });
  const monday = Array.from({ length: 13 }, (_, n) => range(6 + n));
  const wholeDay = [{ start: '10:00', end: '10:00' }];
  writeFileSync(
    settingsFile(config),
    JSON.stringify({ version: 1, pausedUntil: 9e15, workingHours: { enabled: false, days: [monday, wholeDay, [], [], [], [], []] } }),
  );

  let { app, page } = await startInSettings(config);
  try {
    const notice = await page.evaluate("document.querySelector('[role=alert]')?.innerText ?? ''");
    assert.match(notice, /Timed pause: an end at most 366 days from now\./, notice);
    assert.match(notice, /Working hours: at most 12 ranges a day, each with a start and an end\./, notice);
    assert.doesNotMatch(notice, /workingHours|pausedUntil/, notice);
    await app.click(button(/^10 seconds$/));
    await waitFor(() => readSettings(config).idleThreshold === 10, { what: 'the saved settings' });
  } finally {
    await app.stop();
  }
  const kept = readSettings(config);
  assert.deepEqual(kept.workingHours.days[0], monday.slice(0, 12));
  assert.deepEqual(kept.workingHours.days[1], wholeDay);
  assert.equal(kept.pausedUntil, null);

  ({ app, page } = await startInSettings(config));
  try {
    assert.equal(await page.evaluate("document.querySelector('[role=alert]')?.innerText ?? ''"), '');
    assert.deepEqual(app.err().filter((l) => /settings/i.test(l)), []);
  } finally {
    await app.stop();
  }
  assert.deepEqual(readSettings(config).workingHours, kept.workingHours);
});

// What may sit at the file's place instead of a file: a pipe used to hang the start with no window, a link to
// /dev/zero read until memory ran out. Each is set aside like a damaged file and the app starts.
for (const [what, make, reason] of [
  ['a named pipe', (file) => execFileSync('mkfifo', [file]), 'a named pipe, not a file'],
  ['a link to /dev/zero', (file) => symlinkSync('/dev/zero', file), 'a device, not a file'],
]) {
  test(`${what} in place of the settings file is set aside and the app starts with the defaults`, { timeout: 60000 }, async () => {
    const config = configFolder();
    mkdirSync(join(config, 'hoonk'));
    make(settingsFile(config));
    const { app, page } = await startInSettings(config);
    try {
      const line = app.err().filter((l) => /settings/i.test(l));
      assert.equal(line.length, 1, line.join('\n'));
      assert.ok(line[0].includes(`is damaged (${reason}): moved it to`), line[0]);
      assert.equal(readdirSync(join(config, 'hoonk')).length, 1);
      assert.equal(await pressed(page, '3 minutes'), 'true');
    } finally {
      await app.stop();
    }
  });
}

test('a write cut short before its rename never loses the settings before it', { timeout: 60000 }, async () => {
  const config = configFolder();
  mkdirSync(join(config, 'hoonk'));
  const previous = { version: 1, idleThreshold: 600, isRepeatEnabled: false, activeSoundId: 'uoooo', sounds: [] };
  writeFileSync(settingsFile(config), JSON.stringify(previous));
  // What a crash between writing the new file and renaming it over the old one leaves behind, in an earlier run.
  const leftover = join(config, 'hoonk', 'settings.json.tmp-x81Kq2');
  writeFileSync(leftover, '{"version": 1, "idleThreshold": 1');
  const earlier = new Date(Date.now() - 10 * 60 * 1000);
  utimesSync(leftover, earlier, earlier);

  const { app, page } = await startInSettings(config);
  try {
    assert.equal(await pressed(page, '10 minutes'), 'true');
    assert.equal(await activeSoundName(page), 'Uoooo Motivation');
    assert.deepEqual(readdirSync(join(config, 'hoonk')), ['settings.json']);
    assert.deepEqual(app.err().filter((line) => /settings/i.test(line)), []);
  } finally {
    await app.stop();
  }
});

test('the Launch at login switch writes and withdraws the autostart entry, and goes back when it cannot', { timeout: 60000 }, async () => {
  const config = configFolder();
  const entry = join(config, 'autostart', 'io.github.hoonk.Hoonk.desktop');
  const { app, page } = await startInSettings(config);
  const loginSwitch = button(/^Launch at login/);
  try {
    assert.equal(await switchState(page, 'Launch at login'), 'false');
    await app.click(loginSwitch);
    await waitFor(() => existsSync(entry), { what: 'the autostart entry' });
    assert.match(readFileSync(entry, 'utf8'), /^Exec=.*hoonk.* --minimized$/m);
    await waitFor(async () => (await switchState(page, 'Launch at login')) === 'true', { what: 'the switch on' });

    await app.click(loginSwitch);
    await waitFor(() => !existsSync(entry), { what: 'the entry withdrawn' });
    await waitFor(async () => (await switchState(page, 'Launch at login')) === 'false', { what: 'the switch off' });

    // A file where the autostart folder should be: the entry cannot be written.
    rmSync(join(config, 'autostart'), { recursive: true });
    writeFileSync(join(config, 'autostart'), 'not a folder');
    await app.click(loginSwitch);
    await waitFor(() => page.evaluate("document.querySelector('[role=alert]')?.textContent ?? ''"), {
      what: 'the message',
    });
    assert.match(await page.evaluate("document.querySelector('[role=alert]').textContent"), /Could not turn launch at login on/);
    assert.equal(await switchState(page, 'Launch at login'), 'false');
    await app.screenshot(join(ARTIFACTS, 'settings-desktop-section.png')).catch(() => {});
  } finally {
    await app.stop();
  }
});
