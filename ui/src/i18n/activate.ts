/**
 * Loads the one catalog the page needs and makes it the active one. Each catalog is a chunk of its own, so
 * only the user's language is ever fetched; main.tsx awaits this before the first render, so no English shows
 * first. How to write a translatable text: see ./locale.ts.
 */
import { i18n, type Messages } from '@lingui/core';

import { breaksByPhrase, insertPhraseBreaks } from '../lib/phrases';
import { chooseCatalog, isEnglish, setPageLocale, textDirection } from './locale';

/** The catalog's texts with the places a line may break marked, for languages written without spaces. */
function withPhraseBreaks(messages: Messages, locale: string): Messages {
  const mark = (part: unknown) => (typeof part === 'string' ? insertPhraseBreaks(part, locale) : part);
  return Object.fromEntries(
    Object.entries(messages).map(([id, message]) => [id, Array.isArray(message) ? message.map(mark) : mark(message)]),
  ) as Messages;
}

const loaders = import.meta.glob<{ messages: Messages }>('../locales/*/messages.po');

function loaderFor(catalog: string) {
  return loaders[`../locales/${catalog}/messages.po`];
}

/** The catalogs this build ships (their files exist). */
export const SHIPPED = Object.keys(loaders).map((path) => path.split('/').at(-2) ?? '');

/**
 * Activates the catalog for `tag` (the user's locale as the back end gives it) and labels the document with
 * the tag and its direction. A catalog that cannot be loaded leaves the page in English, which every message
 * carries as its source.
 */
export async function activateLocale(tag: string, root: HTMLElement = document.documentElement): Promise<string> {
  const catalog = chooseCatalog(tag, SHIPPED);
  let active = catalog;
  let messages: Messages = {};
  try {
    messages = (await loaderFor(catalog)?.())?.messages ?? {};
  } catch (error) {
    console.error(`Failed to load the ${catalog} catalog:`, error);
    active = 'en';
    messages = (await loaderFor('en')?.())?.messages ?? {};
  }
  // Without a catalog for the user's language the whole page is English, its figures included.
  const shown = active !== 'en' || isEnglish(tag) ? tag : 'en';
  if (breaksByPhrase(active)) messages = withPhraseBreaks(messages, active);
  i18n.loadAndActivate({ locale: active, locales: [shown, active], messages });
  setPageLocale(shown);
  root.lang = shown;
  root.dir = textDirection(shown);
  return active;
}
