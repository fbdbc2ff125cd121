// Makes the README's pictures from the real app: starts ./build/hoonk as built (nothing is built here) under an
// X server, a session bus and SDL's disk audio driver of its own, with a fresh home folder (the default
// settings), shows the status panel and then the settings panel, and writes
//   docs/screenshots/status.png, settings.png and hoonk.png (the two side by side),
// or into the folder given as `--out <folder>` (the end-to-end test of this script does that).
// Run it through scripts/screenshots. Needs what the end-to-end tests need (scripts/setup installs it).
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

import { EXE, ROOT, button, launchApp, startXvfb, waitFor, x } from '../tests/e2e/harness.mjs';

const execFileP = promisify(execFile);
const outAt = process.argv.indexOf('--out');
const OUT = outAt > 0 && process.argv[outAt + 1] ? resolve(process.argv[outAt + 1]) : join(ROOT, 'docs/screenshots');

if (!existsSync(EXE)) {
  console.error(`screenshots: ${EXE} does not exist; build it first (bash scripts/setup)`);
  process.exit(1);
}
mkdirSync(OUT, { recursive: true });

const xvfb = await startXvfb();
let app;
try {
  app = await launchApp(xvfb);
  // The page shows the window after its splash; a busy machine may take a while to get there.
  await waitFor(() => app.windowInfo().then((info) => info.viewable).catch(() => false), {
    timeout: 60000,
    what: 'the Hoonk window to show',
  });
  await app.connectInspector();
  const id = await app.windowId();
  // The pointer rests outside the window, so no button shows its hover look.
  await app.touch(1200, 780);

  const shoot = async (name) => {
    await app.atRest();
    const path = join(OUT, name);
    await x(xvfb.display, 'import', ['-window', id, path]);
    console.log(`screenshots: wrote ${path}`);
    return path;
  };

  await app.waitForText('Watching you');
  const status = await shoot('status.png');
  await app.click(button(/^settings$/i));
  await app.waitForElement(button(/^back$/i));
  await app.touch(1200, 780);
  const settings = await shoot('settings.png');

  // Side by side on a ground a shade lighter than the page, so that each window's edge shows.
  const both = join(OUT, 'hoonk.png');
  await execFileP('convert', [
    '-background', '#18181b',
    status, settings,
    '-splice', '24x0', '+append', '-chop', '24x0',
    '-bordercolor', '#18181b', '-border', '24',
    '-strip', both,
  ]);
  console.log(`screenshots: wrote ${both}`);
} finally {
  await app?.stop();
  await xvfb.stop();
}
