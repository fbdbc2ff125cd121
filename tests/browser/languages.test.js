// The shipped catalogs in the real window's size: German (long compound words), Polish (long lengths of time),
// Russian and Arabic (right to left, whole words for short day names) show every text whole in the status
// panel, the settings panel and the History view, as the pseudo-locale does. Each of them once broke a view
// that the pseudo-locale, whose figures stay English, left whole. The others the page ships are checked the same
// way, Japanese and Chinese among them (lines broken between phrases, never inside words).
import { test } from 'node:test';

import { useBrowser } from './browser.js';
import { checkHistoryView, checkSettingsPanel, checkStatusPanel } from './clipping.js';

const TEST_TIMEOUT_MS = 90_000;

const browser = useBrowser();

for (const tag of ['de-DE', 'pl-PL', 'ru-RU', 'ar-EG', 'fr-FR', 'es-ES', 'it-IT', 'pt-BR', 'nl-NL', 'ja-JP', 'zh-CN']) {
  test(`${tag}: the status panel, the settings panel and the History view show every text whole`, { timeout: 3 * TEST_TIMEOUT_MS }, async () => {
    await checkStatusPanel(browser, tag);
    await checkSettingsPanel(browser, tag);
    await checkHistoryView(browser, tag);
  });
}
