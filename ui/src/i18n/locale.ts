/**
 * The page's language, decided once before the first render from the tag the back end gives the web view
 * (`navigator.language`: "de-AT", "ar-EG", "en-XA"…).
 *
 * How to put a text on the page: import from '@lingui/core/macro' and write the English as it shows:
 *   t`Save Changes`                                   a text shown now (a render, an event handler)
 *   t`Nothing recorded on ${day}`                     a whole sentence with its placeholders, never glued
 *   plural(count, { one: '# nag', other: '# nags' })  a number with a noun: every language's plural forms
 *   t({ message: 'Away', comment: 'in the history: time away from the machine' })   context for translators
 *   msg`Paused` + i18n._(descriptor)                  a text in a module-level table, translated at render
 * Numbers, dates, durations and lists go through lib/format.ts, lib/duration.ts and lib/localDay.ts (Intl),
 * never through hand formatting.
 * `npm run i18n:extract` collects the messages into ui/src/locales; tests check that nothing is left out.
 */

/** The page's catalogs; English is the source, en-XA and ar-XB (English, right to left) generated from it. */
export const CATALOGS = ['en', 'en-XA', 'ar-XB', 'de', 'fr', 'es', 'it', 'pt-BR', 'nl', 'pl', 'ru', 'ja', 'zh-CN', 'ar'] as const;
export type Catalog = (typeof CATALOGS)[number];

const RTL_LANGUAGES = new Set(['ar', 'arc', 'ckb', 'dv', 'fa', 'he', 'iw', 'ku', 'ps', 'sd', 'syr', 'ug', 'ur', 'yi']);

function canonical(tag: string): string | null {
  try {
    return Intl.getCanonicalLocales(tag)[0] ?? null;
  } catch {
    return null;
  }
}

/**
 * The catalog for a locale tag: the tag itself when a catalog has it, else its language (de-AT → de); every
 * Portuguese is Brazilian and Chinese in simplified script is zh-CN; anything else reads English.
 */
export function chooseCatalog(tag: string, available: readonly string[] = CATALOGS): string {
  const locale = canonical(tag);
  if (!locale) return 'en';
  if (available.includes(locale)) return locale;
  const { language, script, region } = new Intl.Locale(locale);
  if (language === 'pt' && available.includes('pt-BR')) return 'pt-BR';
  if (language === 'zh') {
    const simplified = script === 'Hans' || (!script && (region === 'CN' || region === 'SG' || region === undefined));
    return simplified && available.includes('zh-CN') ? 'zh-CN' : 'en';
  }
  return available.includes(language) ? language : 'en';
}

/** "rtl" for a language written right to left, else "ltr". */
export function textDirection(tag: string): 'ltr' | 'rtl' {
  const locale = canonical(tag);
  if (!locale) return 'ltr';
  const { language, script } = new Intl.Locale(locale);
  if (script) return script === 'Arab' || script === 'Hebr' || script === 'Syrc' || script === 'Thaa' ? 'rtl' : 'ltr';
  return RTL_LANGUAGES.has(language) ? 'rtl' : 'ltr';
}

let formatLocale: string | undefined;

/** The tag numbers, dates and lists are formatted for: the user's own, region included. Undefined (the
 * engine's default) until a locale has been activated. */
export function pageLocale(): string | undefined {
  return formatLocale;
}

export function setPageLocale(tag: string | undefined): void {
  formatLocale = tag === undefined ? undefined : (canonical(tag) ?? undefined);
}

/** Whether a tag formats as the page's own English (the source texts and their hand-made figures). */
export function isEnglish(tag: string | undefined = formatLocale): boolean {
  if (tag === undefined) return true;
  const locale = canonical(tag);
  return locale === null || new Intl.Locale(locale).language === 'en';
}
