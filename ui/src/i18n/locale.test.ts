import { i18n } from '@lingui/core';
import { afterEach, describe, expect, it } from 'vitest';

import { messages } from '../locales/en/messages.po';
import { activateLocale } from './activate';
import { CATALOGS, chooseCatalog, isEnglish, pageLocale, setPageLocale, textDirection } from './locale';

describe('chooseCatalog', () => {
  it.each([
    ['de', 'de'],
    ['de-AT', 'de'],
    ['ar-EG', 'ar'],
    ['fr-CA', 'fr'],
    ['pt-BR', 'pt-BR'],
    ['pt-PT', 'pt-BR'],
    ['pt', 'pt-BR'],
    ['zh-CN', 'zh-CN'],
    ['zh-SG', 'zh-CN'],
    ['zh-Hans-HK', 'zh-CN'],
    ['zh', 'zh-CN'],
    ['zh-TW', 'en'],
    ['zh-Hant', 'en'],
    ['en-XA', 'en-XA'],
    ['en-GB', 'en'],
    ['ko-KR', 'en'],
    ['', 'en'],
    ['not a tag', 'en'],
  ])('%s reads the %s catalog', (tag, catalog) => {
    expect(chooseCatalog(tag, CATALOGS)).toBe(catalog);
  });

  it('reads English for a language whose catalog is not shipped', () => {
    expect(chooseCatalog('ar-EG', ['en', 'en-XA', 'de'])).toBe('en');
    expect(chooseCatalog('pt-PT', ['en', 'pt'])).toBe('pt');
  });
});

describe('textDirection', () => {
  it.each([
    ['ar-EG', 'rtl'],
    ['ar-XB', 'rtl'],
    ['he', 'rtl'],
    ['fa-IR', 'rtl'],
    ['ur', 'rtl'],
    ['az-Arab', 'rtl'],
    ['ku-Latn', 'ltr'],
    ['de-DE', 'ltr'],
    ['ja', 'ltr'],
    ['', 'ltr'],
  ])('%s is %s', (tag, direction) => {
    expect(textDirection(tag)).toBe(direction);
  });
});

describe('activateLocale', () => {
  afterEach(() => {
    i18n.loadAndActivate({ locale: 'en', messages });
    setPageLocale(undefined);
  });

  it.each([
    // A language with a catalog: its texts, the user's own tag for figures, lang and dir.
    ['en-XA', 'en-XA', 'en-XA', 'ltr'],
    ['ar-XB', 'ar-XB', 'ar-XB', 'rtl'],
    // The language's catalog for a regional tag, the region kept for figures; Arabic right to left.
    ['ar-EG', 'ar', 'ar-EG', 'rtl'],
    // None for the user's language: English throughout, left to right.
    ['ko-KR', 'en', 'en', 'ltr'],
    ['en-GB', 'en', 'en-GB', 'ltr'],
  ])('%s: the %s catalog, the document in %s, %s', async (tag, catalog, lang, dir) => {
    const root = document.createElement('html');
    expect(await activateLocale(tag, root)).toBe(catalog);
    expect([i18n.locale, root.lang, root.dir, pageLocale()]).toEqual([catalog, lang, dir, lang]);
  });

  it('shows the pseudo-locale’s texts once active', async () => {
    await activateLocale('en-XA', document.createElement('html'));
    expect(i18n._({ id: Object.keys(i18n.messages)[0] ?? '' })).toMatch(/^\[.*\]$/);
  });
});

describe('the C locale’s tag', () => {
  it('reads English, on the 24-hour clock', () => {
    expect(chooseCatalog('en-u-hc-h23')).toBe('en');
    expect(isEnglish('en-u-hc-h23')).toBe(true);
    expect(textDirection('en-u-hc-h23')).toBe('ltr');
  });
});
