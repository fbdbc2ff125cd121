// The Debian package: built with CPack, unpacked into a folder of its own (no installation on this machine),
// its desktop files valid, its catalogs in share/locale, its dependencies declared, and its executable run
// from there: the resource folder it finds is the package's share/hoonk, which holds the built-in sounds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readdirSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { BUILD, startXvfb, launchApp, tempDir, waitFor } from './harness.mjs';

const run = promisify(execFile);
const APP_ID = 'io.github.hoonk.Hoonk';
let out;
let root;
let deb;
let xvfb;
let app;

before(async () => {
  out = tempDir('hoonk-deb-');
  await run('cpack', ['-G', 'DEB', '-B', out, '--config', join(BUILD, 'CPackConfig.cmake')], { cwd: BUILD });
  deb = join(out, readdirSync(out).find((f) => /^hoonk_.*\.deb$/.test(f)));
  root = join(out, 'root');
  await run('dpkg-deb', ['-x', deb, root]);
});
after(async () => {
  await app?.stop();
  await xvfb?.stop();
  if (out) rmSync(out, { recursive: true, force: true });
});

test('the package holds the executable, the sounds, the launcher, the metainfo, the icons and the manual page', { timeout: 60000 }, async () => {
  const files = [
    'usr/bin/hoonk',
    'usr/share/hoonk/music/hoooonk.mp3',
    'usr/share/hoonk/music/uoooo.mp3',
    `usr/share/applications/${APP_ID}.desktop`,
    `usr/share/metainfo/${APP_ID}.metainfo.xml`,
    `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
    `usr/share/icons/hicolor/32x32/apps/${APP_ID}.png`,
    `usr/share/icons/hicolor/128x128/apps/${APP_ID}.png`,
    `usr/share/icons/hicolor/256x256/apps/${APP_ID}.png`,
    'usr/share/man/man1/hoonk.1.gz',
    'usr/share/locale/de/LC_MESSAGES/hoonk.mo',
    'usr/share/locale/pt_BR/LC_MESSAGES/hoonk.mo',
    'usr/share/locale/ar/LC_MESSAGES/hoonk.mo',
  ];
  for (const f of files) assert.ok(existsSync(join(root, f)), f);
  assert.ok(statSync(join(root, 'usr/bin/hoonk')).mode & 0o111, 'executable');
  await run('desktop-file-validate', [join(root, `usr/share/applications/${APP_ID}.desktop`)]);
  await run('appstreamcli', ['validate', '--no-net', join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`)]);

  const { stdout: depends } = await run('dpkg-deb', ['-f', deb, 'Depends']);
  for (const lib of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libdbusmenu-glib4', 'libbrotli1'])
    assert.match(depends, new RegExp(`(^|, )${lib}( |,|$)`), `${lib} in ${depends}`);
  const { stdout: name } = await run('dpkg-deb', ['-f', deb, 'Package']);
  assert.equal(name.trim(), 'hoonk');
});

// What Debian's archive checks of a package: no error, warning, note or pedantic remark (lintian prints one line
// a tag, "E: hoonk: no-copyright-file"; as root it also says it would rather not run as root).
test('lintian finds nothing in the package, --pedantic included', { timeout: 120000 }, async () => {
  const started = Date.now();
  const { stdout, stderr } = await run('lintian', ['--pedantic', '--info', '--display-experimental', deb], {
    maxBuffer: 16 << 20,
  }).catch((e) => e);
  console.log(`lintian: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  const tags = `${stdout}\n${stderr}`.split('\n').filter((line) => /^[EWIPX]: /.test(line));
  assert.deepEqual(tags, []);
});

test('the manual page reads cleanly with mandoc, its header carries the version and the release date', { timeout: 30000 }, async () => {
  const page = join(root, 'usr/share/man/man1/hoonk.1.gz');
  const { stdout: lint, stderr } = await run('sh', ['-c', 'gzip -dc "$1" | mandoc -T lint -W warning', 'sh', page]).catch((e) => e);
  assert.equal(`${lint}${stderr}`.trim(), '');
  const { stdout: text } = await run('sh', ['-c', 'gzip -dc "$1" | head -1', 'sh', page]);
  assert.match(text, /^\.TH HOONK 1 \d{4}-\d\d-\d\d "Hoonk \d+\.\d+\.\d+" /);
});

test('the unpacked executable runs and finds its built-in sounds in the package', { timeout: 60000 }, async () => {
  xvfb = await startXvfb();
  app = await launchApp(xvfb, { exe: join(root, 'usr/bin/hoonk') });
  await app.waitViewable(true, 30000);
  const inspector = await app.connectInspector();
  const resolved = await inspector.invoke('plugin:path|resolve', { directory: 'resource', paths: ['music', 'hoooonk.mp3'] });
  assert.deepEqual(resolved, { value: join(root, 'usr/share/hoonk/music/hoooonk.mp3') });
  assert.ok(existsSync(resolved.value));

  // The built-in sound plays from the package's folder through SDL's disk output.
  const played = await inspector.invoke('play_sound', { name: 'hoooonk.mp3' });
  assert.deepEqual(played, { value: null });
  await waitFor(() => app.audio().loudSeconds > 0.5, { timeout: 15000, what: 'the sound in the disk output' });
});
