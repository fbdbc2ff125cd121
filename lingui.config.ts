import { readdirSync } from 'node:fs';

import { defineConfig } from '@lingui/cli';
import { formatter } from '@lingui/format-po';

// Every folder of ui/src/locales is a language: a translator adds one by creating its folder (named by its
// BCP 47 tag, as "de" or "pt-BR") and running `npm run i18n:extract`, which fills it with the messages to
// translate.
const localesDir = new URL('./ui/src/locales/', import.meta.url);
const languages = readdirSync(localesDir, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

// The page's catalogs: English is the source, en-XA a pseudo-locale generated from it (longer, accented,
// bracketed) that shows a text left out of the catalog and a box too tight for a longer language.
export default defineConfig({
  sourceLocale: 'en',
  locales: [...new Set(['en', 'en-XA', ...languages])],
  fallbackLocales: { default: 'en' },
  catalogs: [
    {
      path: '<rootDir>/ui/src/locales/{locale}/messages',
      include: ['<rootDir>/ui/src'],
      exclude: ['**/*.test.ts', '**/*.test.tsx', '**/test/**'],
    },
  ],
  format: formatter({ lineNumbers: false }),
  orderBy: 'message',
});
