// scripts/screenshots, the README's pictures, runs from the built app as the README says and makes pictures of
// the real window: the two panels, each the window's size, and both side by side.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { ROOT, tempDir } from './harness.mjs';

const execFileP = promisify(execFile);

test('scripts/screenshots writes the status panel, the settings panel, both side by side and the History view', async () => {
  const out = tempDir('hoonk-screenshots-');
  try {
    const { stdout } = await execFileP('bash', [join(ROOT, 'scripts/screenshots'), '--out', out], {
      timeout: 180000,
    });
    assert.match(stdout, /wrote .*hoonk\.png/);
    const size = async (name) =>
      (await execFileP('identify', ['-format', '%w %h', join(out, name)])).stdout.trim().split(' ').map(Number);
    assert.deepEqual(await size('status.png'), [350, 500]);
    assert.deepEqual(await size('settings.png'), [350, 500]);
    assert.deepEqual(await size('history.png'), [350, 500]);
    const [width, height] = await size('hoonk.png');
    assert.ok(width > 700 && height > 500, `side by side: ${width}x${height}`);
    // Two different panels, not one picture twice.
    const { stderr } = await execFileP(
      'compare',
      ['-metric', 'AE', join(out, 'status.png'), join(out, 'settings.png'), 'null:'],
    ).catch((e) => e);
    assert.ok(Number(stderr) > 10000, `the panels differ in ${stderr} pixels`);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
