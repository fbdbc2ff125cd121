// A real screen reader reads Hoonk: Debian's Orca on the test's own accessibility bus, with what it would speak
// read from its debug output ("SPEECH OUTPUT: ..."; no sound, and no speech-dispatcher is needed for that).
// Orca started before Hoonk and Orca started after it must both speak each control of the status panel as Tab
// reaches it (after: the page's process in WebKit's sandbox never hears of a reader that comes later, unless
// Hoonk has asked for the events beforehand), and the window opens usable, not "grayed". Orca's whole output of
// each case goes to tests/e2e/artifacts/orca for a person to read.
//
// Not checked, because Orca 43 cannot: a quiet line that appears being spoken. Orca 43 reads WebKitGTK 2.50's
// pages with its old WebKitGtk script, built on its default script, which presents no live region (and has no
// browse mode, so the Down arrow does nothing); the events reach it, it drops them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ARTIFACTS, startXvfb, startBus, launchApp, focusWindowByTitle, sleep, tempDir, waitFor, x } from './harness.mjs';

const TABS = ['Settings push button.', 'History push button.', 'Listen Sound push button.', 'Pause Session push button.'];

let xvfb, bus, launcher;
const started = [];
before(async () => {
  xvfb = await startXvfb();
  bus = await startBus();
  launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'], {
    env: { ...process.env, ...xvfb.env, ...bus.env },
    stdio: 'ignore',
  });
});
after(async () => {
  for (const s of started.reverse()) await s.stop();
  launcher?.kill();
  await bus?.stop();
  await xvfb?.stop();
});

// Orca with its debug output on a terminal of its own (`script`): Orca writes it to a file it opens itself, which
// Python buffers by the block unless the file is a terminal; line by line, the test can wait for each phrase.
function startOrca(name) {
  const home = tempDir('hoonk-orca-');
  const proc = spawn('script', ['-qfec', 'orca --replace --debug-file=/dev/stdout', '/dev/null'], {
    env: { ...process.env, ...xvfb.env, ...bus.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: home, TERM: 'dumb' },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const orca = { proc, log: '', spoken: [] };
  proc.stdout.setEncoding('utf8');
  let rest = '';
  proc.stdout.on('data', (chunk) => {
    orca.log += chunk;
    rest += chunk;
    let nl;
    while ((nl = rest.indexOf('\n')) >= 0) {
      const line = rest.slice(0, nl).replace(/\r$/, '');
      rest = rest.slice(nl + 1);
      const said = line.match(/SPEECH OUTPUT: '(.*?)' ?\{/);
      if (said) orca.spoken.push(said[1].trim());
    }
  });
  orca.mark = () => orca.spoken.length;
  orca.waitToSay = (phrase, { from = 0, timeout = 30000 } = {}) =>
    waitFor(() => orca.spoken.slice(from).includes(phrase), { timeout, interval: 100, what: `Orca to say "${phrase}" (said: ${JSON.stringify(orca.spoken.slice(from))})` });
  orca.stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      proc.kill('SIGTERM');
      await Promise.race([once(proc, 'exit'), sleep(5000)]);
    }
    mkdirSync(ARTIFACTS, { recursive: true });
    writeFileSync(join(ARTIFACTS, `${name}.log`), orca.log);
  };
  started.push(orca);
  return orca;
}

async function startHoonk() {
  const app = await launchApp(xvfb, { bus, env: { NO_AT_BRIDGE: '0' } });
  started.push(app);
  await app.waitForText('Idle for', { timeout: 60000 });
  return app;
}

// Tab from the window's start through the status panel: each control is spoken as it is reached.
async function tabThrough(orca) {
  await focusWindowByTitle(xvfb.display, 'Hoonk');
  for (const phrase of TABS) {
    const from = orca.mark();
    await x(xvfb.display, 'xdotool', ['key', 'Tab']);
    await orca.waitToSay(phrase, { from });
  }
}

test('Orca started before Hoonk reads the window as usable and speaks each control Tab reaches', { timeout: 180000 }, async () => {
  const orca = startOrca('orca-before');
  let app;
  try {
    await orca.waitToSay('Screen reader on.');
    app = await startHoonk();
    await orca.waitToSay('Hoonk frame.');
    await tabThrough(orca);
    assert.ok(!orca.spoken.includes('grayed.'), `the window is not read as unusable: ${JSON.stringify(orca.spoken)}`);
  } finally {
    await app?.stop();
    await orca.stop();
  }
});

test('Orca started after Hoonk speaks each control Tab reaches', { timeout: 180000 }, async () => {
  const app = await startHoonk();
  const orca = startOrca('orca-after');
  try {
    await orca.waitToSay('Screen reader on.');
    await tabThrough(orca);
  } finally {
    await app.stop();
    await orca.stop();
  }
});
