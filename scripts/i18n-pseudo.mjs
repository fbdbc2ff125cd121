// Fills the two pseudo-locales from the English source. en-XA: every text accented, about 40 % longer and in
// brackets, so a text that misses the catalog, a sentence glued from pieces and a box too tight for a longer
// language all show at a glance; placeholders, plural and select syntax stay as they are. ar-XB: the English
// texts in a right-to-left page, to see the mirrored layout without reading Arabic. Run by i18n:extract.
import { readFile, writeFile } from 'node:fs/promises';

import { parse } from '@messageformat/parser';
import PO from 'pofile';
import pseudolocale from 'pseudolocale';

const catalog = (locale) => new URL(`../ui/src/locales/${locale}/messages.po`, import.meta.url);

// Every vowel written twice makes English about 40 % longer and keeps the words breakable where they were.
const accent = (text) =>
  text === '' ? '' : pseudolocale(text.replace(/[aeiouy]/gi, '$&$&'), { prepend: '', append: '' });

/** The message with its literal text pseudo-localized and everything ICU left as written. */
function pseudoMessage(source) {
  const print = (tokens) =>
    tokens
      .map((token) => {
        switch (token.type) {
          case 'content':
            return accent(token.value).replace(/[{}]/g, "'$&'");
          case 'argument':
            return `{${token.arg}}`;
          case 'octothorpe':
            return '#';
          case 'function':
            return `{${token.arg}, ${token.key}${token.param ? `, ${token.param.map((t) => t.value ?? '').join('')}` : ''}}`;
          default: {
            const offset = token.pluralOffset ? ` offset:${token.pluralOffset}` : '';
            const cases = token.cases.map((c) => `${c.key} {${print(c.tokens)}}`).join(' ');
            return `{${token.arg}, ${token.type},${offset} ${cases}}`;
          }
        }
      })
      .join('');
  return `[${print(parse(source))}]`;
}

for (const [locale, translate] of [
  ['en-XA', pseudoMessage],
  ['ar-XB', (source) => source],
]) {
  const po = PO.parse(await readFile(catalog(locale), 'utf8'));
  for (const item of po.items) item.msgstr = [translate(item.msgid)];
  await writeFile(catalog(locale), po.toString() + '\n');
}
