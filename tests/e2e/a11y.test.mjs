// What a screen reader gets of the status panel, read through the real accessibility bus (at-spi2-core on the
// test's own session bus) with the same library screen readers use.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { startXvfb, startBus, launchApp, sleep } from './harness.mjs';

const DUMP = join(dirname(fileURLToPath(import.meta.url)), 'tools', 'atspi_dump.py');
const APP_NAME = 'io.github.hoonk.Hoonk';

let xvfb, bus, launcher, app;
before(async () => {
  xvfb = await startXvfb();
  bus = await startBus();
  launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
    env: { ...process.env, ...xvfb.env, ...bus.env },
    stdio: 'ignore',
  });
  app = await launchApp(xvfb, { bus, env: { NO_AT_BRIDGE: '0' } });
  await app.waitForText('Idle for', { timeout: 60000 });
});
after(async () => {
  await app?.stop();
  launcher?.kill();
  await bus?.stop?.();
  await xvfb?.stop();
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

test('the status panel reads with its names in their own case and its figures with their labels', async () => {
  // The tree is built as the page draws; read it until the counters are in it.
  let nodes = [];
  for (let tries = 0; tries < 50; tries++) {
    nodes = flatten(await dump());
    if (nodes.some((n) => n.name === 'Counters')) break;
    await sleep(200);
  }
  const find = (role, name) => nodes.find((n) => n.role === role && (name instanceof RegExp ? name.test(n.name) : n.name === name));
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
  assert.ok(!nodes.some((n) => /^[A-Z]{2,}( [A-Z]{2,})*$/.test(n.name)), 'no name in capitals');
});
