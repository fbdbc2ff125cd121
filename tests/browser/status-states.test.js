// The status panel in each state it can be in at once with its notices (what keeps Hoonk quiet and why, the
// history not kept, an alarm or a sound that could not be heard), in every language the page ships and the
// pseudo-locale, in the window's real size: the card stays inside the window with its heading, gear, idle line
// and pause button showing, and every text shows whole or cut on purpose.
import { test } from 'node:test';

import { useBrowser } from './browser.js';
import { checkStatusNotices } from './clipping.js';

const TEST_TIMEOUT_MS = 120_000;

const browser = useBrowser();

const TAGS = ['en-US', 'en-XA', 'de-DE', 'fr-FR', 'es-ES', 'it-IT', 'pt-BR', 'nl-NL', 'pl-PL', 'ru-RU', 'ja-JP', 'zh-CN', 'ar-EG'];

for (const tag of TAGS) {
  test(`${tag}: every notice alone and all at once keep the status card whole in the window`, { timeout: TEST_TIMEOUT_MS }, () =>
    checkStatusNotices(browser, tag));
}
