// Makes the README's pictures from the real app: starts ./build/hoonk as built (nothing is built here) under an
// X server, a session bus and SDL's disk audio driver of its own, with a fresh home folder (the default
// settings), shows the status panel and then the settings panel, and writes
//   docs/screenshots/status.png, settings.png and hoonk.png (the two side by side),
//   and history.png (the History view over a made-up week, recorded through the app's own record_history),
// or into the folder given as `--out <folder>` (the end-to-end test of this script does that), in the language
// given as `--lang <locale>` (else English).
// Run it through scripts/screenshots. Needs what the end-to-end tests need (scripts/setup installs it).
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

import { EXE, ROOT, button, catalogWords, launchApp, startXvfb, waitFor, x } from '../tests/e2e/harness.mjs';

const execFileP = promisify(execFile);
const outAt = process.argv.indexOf('--out');
const OUT = outAt > 0 && process.argv[outAt + 1] ? resolve(process.argv[outAt + 1]) : join(ROOT, 'docs/screenshots');
// `--lang de_DE.UTF-8`: the pictures in that language (the locale must be generated; scripts/setup makes
// de_DE, ja_JP and ar_EG).
const langAt = process.argv.indexOf('--lang');
const LANG = langAt > 0 ? process.argv[langAt + 1] : undefined;
// The words the script looks for, in the page's catalog for that language (English where it has none).
const words = catalogWords(LANG);
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

if (!existsSync(EXE)) {
  console.error(`screenshots: ${EXE} does not exist; build it first (bash scripts/setup)`);
  process.exit(1);
}
mkdirSync(OUT, { recursive: true });

const xvfb = await startXvfb();
let app;
try {
  app = await launchApp(xvfb, LANG ? { env: { LANG } } : {});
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

  await app.waitForText(words('Watching you...').replace(/\.\.\.$/, ''));
  const status = await shoot('status.png');
  await app.click(button(new RegExp(`^${escape(words('Settings'))}$`, 'i')));
  await app.waitForElement(button(new RegExp(`^${escape(words('Back'))}$`, 'i')));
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

  // A made-up working week in the fresh home's history, through the page's own command, then the History view.
  const week = madeUpWeek(Date.now());
  for (let i = 0; i < week.length; i += 200) {
    const reply = await app.inspector.invoke('record_history', { entries: week.slice(i, i + 200) });
    if ('rejected' in reply) throw new Error(`record_history: ${reply.rejected}`);
  }
  await app.click(button(new RegExp(`^${escape(words('Back'))}$`, 'i')));
  await app.waitForText(words('Watching you...').replace(/\.\.\.$/, ''));
  await app.click(button(new RegExp(`^${escape(words('History'))}$`, 'i')));
  // The chart's heading is set in capitals, so look for its text, not for what innerText shows.
  await app.waitForElement(
    `[...document.querySelectorAll('h2, h3')].find((e) => e.textContent.toLowerCase().includes(${JSON.stringify(words('This week').toLowerCase())}))`,
  );
  await app.touch(1200, 780);
  await shoot('history.png');
} finally {
  await app?.stop();
  await xvfb.stop();
}

// Seven days up to today: a morning and an afternoon at the machine with a break away between them and a short
// pause, focus in every minute at the machine, and an alarm at each return. Local days, local offsets.
function madeUpWeek(now) {
  const entries = [];
  const minute = 60000;
  const today = new Date(now);
  for (let back = 6; back >= 0; back--) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
    const at = (hour, min) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, min).getTime();
    const offset = (t) => -new Date(t).getTimezoneOffset();
    const spread = (back * 37) % 50;
    const parts = [
      ['active', at(9, 0), at(11, 10 + spread)],
      ['away', at(11, 10 + spread), at(11, 40 + spread)],
      ['active', at(11, 40 + spread), at(13, 0 + (spread % 20))],
      ['paused', at(13, 0 + (spread % 20)), at(13, 45)],
      ['active', at(13, 45), at(16, 30 - (back % 3) * 40)],
    ];
    for (const [state, start, end] of parts) {
      if (start >= now) continue;
      const stop = Math.min(end, now);
      entries.push({ type: 'stretch', state, start, end: stop, utcOffset: offset(start) });
      if (state === 'active')
        for (let t = start; t + minute <= stop; t += minute)
          entries.push({ type: 'focus', at: t, seconds: 60 - ((t / minute) % 7), utcOffset: offset(t) });
      if (state === 'away') entries.push({ type: 'nag', at: start + 3 * minute, utcOffset: offset(start) });
    }
  }
  return entries;
}
