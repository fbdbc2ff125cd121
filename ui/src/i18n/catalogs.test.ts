import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';

import { parse, type Token } from '@messageformat/parser';
import PO from 'pofile';
import { describe, expect, it } from 'vitest';

import { CATALOGS } from './locale';
import { findUnlocalized } from './unlocalized';

const SRC = join(__dirname, '..');
const LOCALES = join(SRC, 'locales');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'test' || entry.name === 'locales' ? [] : sourceFiles(path);
    return /\.tsx$/.test(entry.name) && !/\.test\.tsx$/.test(entry.name) ? [path] : [];
  });
}

describe('texts outside the catalog', () => {
  it('no component shows a literal text', () => {
    const found = sourceFiles(SRC).flatMap((file) => findUnlocalized(readFileSync(file, 'utf8'), relative(SRC, file)));
    expect(found).toEqual([]);
  });

  it('finds each way a literal text reaches the page, and lets the macros and non-text values through', () => {
    const fixture = [
      'export const A = ({ open, n }) => (',
      '  <section aria-label="Counters" className="p-4" data-state="x">',
      '    Listen Sound',
      '    <b title={`Delete ${n}`}>{open ? "Hide the numbers" : t`Show the numbers`}</b>',
      '    <Row label="Gentle start" description={t`The alarm fades in`} />',
      '    <input placeholder={"Custom"} alt={t({ message: "Photo" })} />',
      "    {plural(n, { one: '# nag', other: '# nags' })} {formatDay(n, 'long')} {'–'} {n > 1 && 'more'}",
      '  </section>',
      ');',
    ].join('\n');
    expect(findUnlocalized(fixture, 'A.tsx').map(({ text }) => text).sort()).toEqual(
      ['Counters', 'Custom', 'Delete …', 'Gentle start', 'Hide the numbers', 'Listen Sound', 'more'],
    );
  });
});

/** The names a message's placeholders and plural/select arguments use, in a form that compares. */
function argumentsOf(message: string): string[] {
  const names: string[] = [];
  const walk = (tokens: Token[]) => {
    for (const token of tokens) {
      if (token.type === 'argument' || token.type === 'function') names.push(`{${token.arg}}`);
      if (token.type === 'plural' || token.type === 'select' || token.type === 'selectordinal') {
        names.push(`{${token.arg}, ${token.type}}`);
        token.cases.forEach((entry) => walk(entry.tokens));
      }
    }
  };
  walk(parse(message));
  return [...new Set(names)].sort();
}

function readCatalog(path: string): Map<string, string> {
  const po = PO.parse(readFileSync(path, 'utf8'));
  return new Map(po.items.map((item) => [item.msgid, item.msgstr[0] ?? '']));
}

/** What keeps a catalog from standing in for the template: messages missing or empty, translations that do
 * not parse, and placeholders or plural arguments that differ from the source's. */
function catalogProblems(template: ReadonlyMap<string, string>, catalog: ReadonlyMap<string, string>): string[] {
  const problems: string[] = [];
  for (const id of template.keys()) {
    const text = catalog.get(id);
    if (!text) {
      problems.push(`missing: ${id}`);
      continue;
    }
    try {
      const [found, expected] = [argumentsOf(text), argumentsOf(id)];
      if (found.join() !== expected.join()) problems.push(`${found.join(' ')} for ${expected.join(' ')}: ${id}`);
    } catch (error) {
      problems.push(`does not parse: ${text} (${String(error)})`);
    }
  }
  return problems;
}

const template = readCatalog(join(LOCALES, 'messages.pot'));

describe('catalogs', () => {
  it('the template holds the source messages, and every message parses', () => {
    expect(template.size).toBeGreaterThan(0);
    for (const id of template.keys()) expect(() => parse(id), id).not.toThrow();
    expect([...readCatalog(join(LOCALES, 'en', 'messages.po')).keys()].sort()).toEqual([...template.keys()].sort());
  });

  // A language without a catalog yet is skipped; one with a catalog must be whole.
  for (const locale of CATALOGS.filter((tag) => tag !== 'en')) {
    const path = join(LOCALES, locale, 'messages.po');
    it.skipIf(!existsSync(path))(`${locale} translates every message with the source’s placeholders`, () => {
      expect(catalogProblems(template, readCatalog(path))).toEqual([]);
    });
  }

  it('finds a missing or empty message, a lost or renamed placeholder and a plural turned into text', () => {
    const source = new Map([
      ['Written to {path}', ''],
      ['{0, plural, one {# nag} other {# nags}}', ''],
      ['{name}: {why}.', ''],
      ['Cancel', ''],
      ['Clear all', ''],
      ['Volume {0}', ''],
    ]);
    const catalog = new Map([
      ['Written to {path}', 'Geschrieben nach {pfad}'],
      ['{0, plural, one {# nag} other {# nags}}', '{0} Mahnungen'],
      ['{name}: {why}.', '{name}: {why}.'],
      ['Cancel', ''],
      ['Volume {0}', 'Lautstärke {0'],
    ]);
    expect(catalogProblems(source, catalog)).toEqual([
      '{pfad} for {path}: Written to {path}',
      '{0} for {0, plural}: {0, plural, one {# nag} other {# nags}}',
      'missing: Cancel',
      'missing: Clear all',
      expect.stringMatching(/^does not parse: Lautstärke \{0/),
    ]);
  });
});
