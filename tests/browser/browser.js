// The browser every page test runs in: Debian's Chromium through playwright-core, headless, at the app window's
// size, showing the built page (dist/) from a small static server of its own. `useBrowser()` starts both before
// the file's tests and stops them after; screenshots go to tests/browser/artifacts/.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { startStaticServer } from './static-server.js';

const here = dirname(fileURLToPath(import.meta.url));
const distDir = join(here, '..', '..', 'dist');
export const artifacts = join(here, 'artifacts');
export const WINDOW = { width: 350, height: 500 };

export const shot = (page, name) => page.screenshot({ path: join(artifacts, `${name}.png`) });

/** `{ server, context }`, filled in before the file's tests run; `options` adds to the browser context's. */
export function useBrowser(options = {}) {
  const browser = { server: null, context: null };
  let profileDir;
  before(async () => {
    await mkdir(artifacts, { recursive: true });
    browser.server = await startStaticServer(distDir);
    profileDir = await mkdtemp(join(tmpdir(), 'hoonk-chromium-'));
    browser.context = await chromium.launchPersistentContext(profileDir, {
      executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
      headless: true,
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
      viewport: WINDOW,
      timeout: 60_000,
      ...options,
    });
  });
  after(async () => {
    await browser.context?.close();
    await browser.server?.close();
    if (profileDir) await rm(profileDir, { recursive: true, force: true });
  });
  return browser;
}
