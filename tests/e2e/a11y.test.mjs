// What a screen reader gets of each view, read through the real accessibility bus (at-spi2-core on the test's
// own session bus) with the same library screen readers use. Each view is opened with the pointer, as a user
// would, and its tree is checked as a table of roles, names, states and values; the whole tree of each view
// goes to tests/e2e/artifacts/a11y for a person to read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { ARTIFACTS, ROOT, button, startXvfb, startBus, launchApp, sleep, tempDir } from './harness.mjs';

const DUMP = join(dirname(fileURLToPath(import.meta.url)), 'tools', 'atspi_dump.py');
const APP_NAME = 'io.github.hoonk.Hoonk';

// A user's own choices, so that every state below is one the user set and not a default that happens to match.
const config = tempDir('hoonk-config-');
const sounds = tempDir('hoonk-sounds-');
const song = join(sounds, 'Bell Song.mp3');
copyFileSync(join(ROOT, 'public/music/uoooo.mp3'), song);
mkdirSync(join(config, 'hoonk'));
writeFileSync(
  join(config, 'hoonk', 'settings.json'),
  JSON.stringify({
    version: 1,
    idleThreshold: 45,
    isRepeatEnabled: false,
    activeSoundId: 'uoooo',
    sounds: [{ id: 'bell', name: 'Bell Song.mp3', file: song }],
    volume: 40,
    gentleStart: true,
    quietWhileLocked: true,
    quietDuringCalls: false,
  }),
);

let xvfb, bus, launcher, app;
before(async () => {
  xvfb = await startXvfb();
  bus = await startBus();
  launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
    env: { ...process.env, ...xvfb.env, ...bus.env },
    stdio: 'ignore',
  });
  app = await launchApp(xvfb, { bus, env: { NO_AT_BRIDGE: '0', XDG_CONFIG_HOME: config } });
  await app.waitForText('Idle for', { timeout: 60000 });
});
after(async () => {
  await app?.stop();
  launcher?.kill();
  await bus?.stop?.();
  await xvfb?.stop();
  rmSync(config, { recursive: true, force: true });
  rmSync(sounds, { recursive: true, force: true });
});

const dump = async () => {
  const { stdout } = await promisify(execFile)('/usr/bin/python3', [DUMP, APP_NAME, '20'], {
    env: { ...process.env, ...xvfb.env, ...bus.env },
    maxBuffer: 16 << 20,
  });
  return JSON.parse(stdout);
};
const flatten = (node, out = []) => {
  out.push(node);
  for (const child of node.children ?? []) flatten(child, out);
  return out;
};
// A node's own text line by line, without the marks that stand for its children.
const lines = (node) =>
  (node.text ?? '')
    .replaceAll('\ufffc', '')
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);
const matches = (name, wanted) => (wanted instanceof RegExp ? wanted.test(name) : name === wanted);

// The tree as built once the page has drawn the view: read until `ready` finds what the view shows last.
async function readView(view, ready) {
  let tree = null;
  for (let tries = 0; tries < 50; tries++) {
    tree = await dump();
    if (ready(flatten(tree))) break;
    await sleep(200);
  }
  writeFileSync(join(ARTIFACTS, `${view}-tree.json`), JSON.stringify(tree, null, 1));
  const nodes = flatten(tree);
  const find = (role, name, within = nodes) => within.find((n) => n.role === role && matches(n.name, name));
  return { tree, nodes, find };
}

// What holds in every view: no name in capitals (the words CSS draws in capitals are read in their own case),
// no name read again as its own description, and nothing drawn for decoration reaches the reader.
function checkEveryView(nodes) {
  const inCapitals = (words) => /^[A-Z]{2,}( [A-Z]{2,})*$/.test(words.trim());
  const capitals = nodes.flatMap((n) => [n.name, ...lines(n)].filter(inCapitals));
  assert.deepEqual(capitals, [], 'no name or text in capitals');
  const repeated = nodes.filter((n) => n.description && n.name.includes(n.description.trim()));
  assert.deepEqual(repeated.map((n) => `${n.role} "${n.name}": "${n.description}"`), [], 'no name repeated as its description');
  const unnamedImages = nodes.filter((n) => n.role === 'image' && !n.name);
  assert.deepEqual(unnamedImages.map((n) => n.role), [], 'no unnamed image');
}

test('the status panel reads with its names in their own case and its figures with their labels', async () => {
  const { nodes, find } = await readView('status', (all) => all.some((n) => n.name === 'Counters'));
  for (const [role, name] of [
    ['heading', 'Current Status'],
    ['push button', 'Settings'],
    ['push button', 'History'],
    ['push button', 'Listen Sound'],
    ['push button', 'Pause Session'],
    ['landmark', 'Counters'],
  ]) {
    const node = find(role, name);
    assert.ok(node, `${role} "${name}"`);
    assert.equal(node.description, '', `${role} "${name}" repeats no description`);
    if (role === 'push button') assert.ok(node.states.includes('focusable'), `${name} takes the focus`);
  }
  assert.ok(nodes.some((n) => n.role === 'paragraph' && /^Idle for \d\d:\d\d:\d\d$/.test(n.text ?? '')), 'the idle readout');
  const counters = find('landmark', 'Counters').children;
  assert.deepEqual(
    counters.map((group) => [group.name, (group.children ?? []).map((c) => c.text).join(' ')]),
    [
      ['Nags', '0'],
      ['Focus', counters[1].children?.[0]?.text],
      ['Streak', '0d'],
    ],
  );
  assert.match(counters[1].children[0].text, /^\d+s$/, 'the focus time');
  // The label and the symbol drawn over the value are the group's name, not more text read before the value.
  assert.deepEqual(
    counters.map((group) => lines(group)),
    counters.map((group) => [group.children[0].text]),
  );
  checkEveryView(nodes);
});

test('the settings panel reads its presets with their unit in a named group, its switches with their state, its sounds by name', { timeout: 90000 }, async () => {
  await app.click(button(/^settings$/i));
  const { nodes, find } = await readView('settings', (all) => all.some((n) => n.name === 'Keep a history'));
  checkEveryView(nodes);
  assert.ok(find('heading', 'Settings').states.includes('focused'), 'the view starts at its heading');

  const presets = find('panel', 'Wait time before triggering the sound');
  assert.ok(presets, 'the presets in a group named for the threshold');
  const presetButtons = presets.children.filter((n) => n.role === 'toggle button');
  assert.deepEqual(
    presetButtons.map((n) => [n.name, n.states.includes('pressed')]),
    [
      ['10 seconds', false],
      ['30 seconds', false],
      ['45 seconds', true],
      ['1 minute', false],
      ['3 minutes', false],
      ['5 minutes', false],
      ['10 minutes', false],
    ],
  );
  assert.deepEqual(lines(presets), [], 'nothing in the group is read but its presets and the field');
  assert.ok(find('entry', 'Custom seconds', flatten(presets)), 'the custom field in the same group');

  // Every switch by its name, with its state as the user left it and the line under it as its description.
  const switches = nodes.filter((n) => n.role === 'toggle button' && !presetButtons.includes(n));
  assert.deepEqual(
    switches.map((n) => [n.name, n.states.includes('checked'), n.description !== '']),
    [
      ['Repeats', false, false],
      ['Gentle start', true, true],
      ['Show a notification with the alarm', false, true],
      ['Keep to working hours', false, true],
      ['Launch at login', false, true],
      ['Quiet while full screen', true, true],
      ['Quiet while the screen is locked', true, true],
      ['Quiet during calls', false, true],
      ['Quiet while Do Not Disturb is on', false, true],
      ['Keep a history', true, true],
    ],
  );
  assert.ok(switches.every((n) => n.states.includes('focusable')), 'every switch takes the focus');
  assert.equal(find('slider', 'Volume')?.value, 40, 'the volume with its value');

  // A list of sounds, each row named by its sound, with its buttons and its lines; only the active row says so.
  const list = find('list', 'Sounds');
  assert.ok(list, 'the sounds as a list');
  assert.deepEqual(
    list.children.map((row) => [
      row.role,
      row.name,
      flatten(row).filter((n) => n.role === 'push button').map((n) => n.name),
      lines(row),
    ]),
    [
      ['list item', 'Hoonk (Default)', ['Play Hoonk (Default)', 'Set Hoonk (Default) as default'], ['Hoonk (Default)', 'The classic focus alarm']],
      ['list item', 'Uoooo Motivation', ['Play Uoooo Motivation'], ['Uoooo Motivation', 'Extreme hype for work', 'Active']],
      ['list item', '👽 Alien Abduction', ['Play 👽 Alien Abduction', 'Set 👽 Alien Abduction as default'], ['👽 Alien Abduction', 'A bit out of this world']],
      ['list item', 'Bell Song.mp3', ['Play Bell Song.mp3', 'Set Bell Song.mp3 as default', 'Delete Bell Song.mp3'], ['Bell Song.mp3', 'Imported sound']],
    ],
  );
  // The hint a sighted user sees over these buttons is no description of theirs.
  assert.deepEqual(
    flatten(list).filter((n) => n.role === 'push button' && n.description).map((n) => `${n.name}: ${n.description}`),
    [],
  );

  await app.click(button(/^back$/i));
  await app.waitForText('Idle for');
});

test('the history reads its figures with their labels, its week as named bars and its timeline by name', { timeout: 90000 }, async () => {
  await app.click(button(/^history$/i));
  const { nodes, find } = await readView('history', (all) => all.some((n) => n.name === 'Colours') && all.some((n) => n.role === 'table'));
  checkEveryView(nodes);
  assert.ok(find('heading', 'History').states.includes('focused'), 'the view starts at its heading');

  // Each figure of today: its label, then its value.
  const today = find('landmark', 'Today');
  const figures = flatten(today).filter((n) => n.role === 'description term' || n.role === 'description value');
  const pairs = [];
  for (let i = 0; i < figures.length; i += 2) pairs.push([figures[i].role, lines(figures[i]).join(' '), figures[i + 1]?.role, lines(figures[i + 1] ?? {}).join(' ')]);
  const duration = /^\d+\u00a0(s|min)$/;
  assert.deepEqual(pairs.map(([, label]) => label), ['Focus', 'Nags', 'Away', 'Longest stretch', 'Present without input']);
  for (const [termRole, label, valueRole, value] of pairs) {
    assert.deepEqual([termRole, valueRole], ['description term', 'description value'], label);
    assert.match(value, label === 'Nags' ? /^0$/ : duration, `the value of ${label}`);
  }

  // The week: the steps, then one named bar a day, today's chosen.
  const week = find('landmark', 'This week');
  const weekNodes = flatten(week);
  assert.ok(find('push button', 'Previous week', weekNodes).states.includes('enabled'));
  assert.ok(!find('push button', 'Next week', weekNodes).states.includes('enabled'), 'no week after this one');
  const bars = find('panel', 'Focus time per day', weekNodes).children;
  assert.equal(bars.length, 7);
  const dayName = /^(Today, )?[A-Z][a-z]+day, [A-Z][a-z]+ \d{1,2}: \d+\u00a0(s|min) focus, \d+ nags?$/;
  for (const bar of bars) {
    assert.equal(bar.role, 'toggle button');
    assert.match(bar.name, dayName);
  }
  assert.deepEqual(
    bars.map((bar) => [bar.name.startsWith('Today, '), bar.states.includes('pressed')]),
    [...Array(6).fill([false, false]), [true, true]],
    'today last, and chosen',
  );

  // The timeline: a named group of named stretches, and its key as a list.
  const timeline = find('landmark', 'Today’s timeline');
  // The app runs under C.UTF-8 here: English on the 24-hour clock.
  const strip = find('panel', /^Today: stretches from \d\d:\d\d to \d\d:\d\d$/, flatten(timeline));
  assert.ok(strip, 'the timeline named for its day and hours');
  assert.ok(strip.children.length > 0);
  for (const stretch of strip.children) assert.match(`${stretch.role}: ${stretch.name}`, /^image: At the machine, .+ – .+, \d+\u00a0(s|min)$/);
  assert.deepEqual(
    find('list', 'Colours', flatten(timeline)).children.map((n) => [n.role, n.name]),
    ['At the machine', 'Away', 'Paused', 'Present without input', 'Nag'].map((name) => ['list item', name]),
  );

  // The same numbers as tables, read even while they are not shown.
  assert.ok(!find('push button', 'Show the numbers').states.includes('expanded'));
  assert.ok(find('table', /^Week [A-Z][a-z]{2} \d{1,2} – [A-Z][a-z]{2} \d{1,2}$/), 'the week as a table');
  assert.ok(find('table', /^Timeline, [A-Z][a-z]+day, /), 'the day as a table');
  assert.deepEqual(
    find('landmark', 'Your history').children.map((n) => [n.role, n.name]),
    [
      ['push button', 'Export CSV'],
      ['push button', 'Clear history'],
    ],
  );
});
