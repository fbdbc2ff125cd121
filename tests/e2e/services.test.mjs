// The shell's services as the real app answers the page: launch at login through an XDG autostart entry on a
// temporary configuration folder, addresses handed to the desktop's default handler (a recording stand-in),
// the app's identity, path resolution and the window queries, all behind the compiled-in grant.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, EXE, startXvfb, launchApp, tempDir, waitFor, sleep } from './harness.mjs';

let xvfb;
let app;
let inspector;
let handlerDir;
const entry = () => join(app.dir, 'config', 'autostart', 'io.github.hoonk.Hoonk.desktop');

before(async () => {
  xvfb = await startXvfb();
  // A default handler for web and mail addresses that only records what it was given.
  handlerDir = tempDir('hoonk-handler-');
  const recorder = join(handlerDir, 'record-address');
  // It also notes whether the app's own WebKit tuning reached it (it should not).
  writeFileSync(
    recorder,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(handlerDir, 'opened')}'\n` +
      `printf '%s\\n' "\${WEBKIT_DISABLE_DMABUF_RENDERER-unset}" >> '${join(handlerDir, 'environment')}'\n`,
  );
  chmodSync(recorder, 0o755);
  mkdirSync(join(handlerDir, 'data', 'applications'), { recursive: true });
  writeFileSync(
    join(handlerDir, 'data', 'applications', 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;\n',
  );
  app = await launchApp(xvfb, { env: { XDG_DATA_HOME: join(handlerDir, 'data') } });
  mkdirSync(join(app.dir, 'config'), { recursive: true });
  writeFileSync(
    join(app.dir, 'config', 'mimeapps.list'),
    '[Default Applications]\n' +
      ['http', 'https', 'mailto', 'file'].map((s) => `x-scheme-handler/${s}=recorder.desktop\n`).join(''),
  );
  await app.waitViewable(true, 30000);
  inspector = await app.connectInspector();
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
  if (handlerDir) rmSync(handlerDir, { recursive: true, force: true });
});

test('autostart: enable writes the entry with --minimized, is_enabled reads it, disable removes it', { timeout: 30000 }, async () => {
  assert.equal(existsSync(entry()), false, 'starting the app enables nothing');
  assert.deepEqual(await inspector.invoke('plugin:autostart|is_enabled'), { value: false });
  assert.deepEqual(await inspector.invoke('plugin:autostart|enable'), { value: null });
  const text = readFileSync(entry(), 'utf8');
  assert.match(text, /^\[Desktop Entry\]\n/);
  assert.ok(text.split('\n').includes(`Exec=${EXE} --minimized`), text);
  assert.deepEqual(await inspector.invoke('plugin:autostart|is_enabled'), { value: true });
  assert.deepEqual(await inspector.invoke('plugin:autostart|disable'), { value: null });
  assert.equal(existsSync(entry()), false);
  assert.deepEqual(await inspector.invoke('plugin:autostart|is_enabled'), { value: false });
});

test('shell open hands web and mail addresses to the default handler and refuses everything else', { timeout: 30000 }, async () => {
  const opened = join(handlerDir, 'opened');
  for (const address of ['https://example.org/a?b=c', 'mailto:someone@example.org']) {
    assert.deepEqual(await inspector.invoke('plugin:shell|open', { path: address }), { value: null });
    await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').includes(address), {
      what: `the handler to receive ${address}`,
    });
  }
  for (const address of ['file:///etc/passwd', '/usr/bin/xterm', 'javascript:alert(1)']) {
    const reply = await inspector.invoke('plugin:shell|open', { path: address });
    assert.match(reply.rejected, /^plugin:shell\|open: only http, https and mailto addresses are opened/, address);
  }
  const attach = await inspector.invoke('plugin:shell|open', { path: 'mailto:a@example.org?attach=/etc/passwd' });
  assert.match(attach.rejected, /sets `attach`: a mailto address may set only to, cc, bcc, subject and body$/);
  await sleep(500);
  assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), ['https://example.org/a?b=c', 'mailto:someone@example.org']);
  assert.deepEqual(readFileSync(join(handlerDir, 'environment'), 'utf8').trim().split('\n'), ['unset', 'unset']);
});

test('identity, paths and window queries answer; what the grant leaves out is refused', { timeout: 30000 }, async () => {
  const expectations = [
    ['plugin:app|name', {}, { value: 'Hoonk' }],
    ['plugin:app|version', {}, { value: '0.1.0' }],
    ['plugin:app|identifier', {}, { value: 'io.github.hoonk.Hoonk' }],
    ['plugin:app|shell_version', {}, { value: '0.1.0' }],
    ['plugin:path|resolve', { directory: 'resource', paths: ['music', 'hoooonk.mp3'] }, { value: join(BUILD, 'music', 'hoooonk.mp3') }],
    ['plugin:window|is_visible', {}, { value: true }],
    ['plugin:window|is_resizable', {}, { value: false }],
    ['plugin:window|title', {}, { value: 'Hoonk' }],
    ['plugin:window|inner_size', {}, { value: { width: 350, height: 500 } }],
    ['plugin:window|get_all_windows', {}, { value: ['main'] }],
    ['plugin:webview|get_all_webviews', {}, { value: [{ label: 'main', windowLabel: 'main' }] }],
    ['plugin:path|join', { paths: ['a'] }, { rejected: 'Command plugin:path|join not allowed by ACL' }],
    ['plugin:store|get', { key: 'x' }, { rejected: 'Command plugin:store|get not allowed by ACL' }],
    ['plugin:window|hide', {}, { rejected: 'Command plugin:window|hide not allowed by ACL' }],
    ['plugin:dialog|Open', {}, { rejected: 'Command plugin:dialog|Open not allowed by ACL' }],
    ['plugin:process|exit', { code: 3 }, { rejected: 'Command plugin:process|exit not allowed by ACL' }],
    ['plugin:menu|new', {}, { rejected: /^plugin:menu\|new is not supported: / }],
  ];
  for (const [cmd, args, expected] of expectations) {
    const reply = await inspector.invoke(cmd, args);
    if (expected.rejected instanceof RegExp) assert.match(reply.rejected, expected.rejected, cmd);
    else assert.deepEqual(reply, expected, cmd);
  }
  const monitors = await inspector.invoke('plugin:window|available_monitors');
  assert.equal(monitors.value.length, 1);
  assert.deepEqual(monitors.value[0].size, { width: 1280, height: 800 });
  assert.equal(app.exited, null, 'still running');
});
