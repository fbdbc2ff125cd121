import { isEnglish, pageLocale } from '../i18n/locale';

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

// The two-digit form of the clock's figures, kept for the locale it was last made for: the clock asks each second.
let clockDigits: { locale: string; format: Intl.NumberFormat } | undefined;

function localTwoDigits(locale: string): (value: number) => string {
  if (clockDigits?.locale !== locale) {
    clockDigits = { locale, format: new Intl.NumberFormat(locale, { minimumIntegerDigits: 2, useGrouping: false }) };
  }
  const { format } = clockDigits;
  return (value) => format.format(value);
}

/** Idle time as hh:mm:ss in the language's digits; hours keep every digit past two (100 hours give 100:00:00). */
export function formatIdleTime(seconds: number, locale: string | undefined = pageLocale()): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const digits = locale === undefined || isEnglish(locale) ? twoDigits : localTwoDigits(locale);
  return [hours, minutes, seconds % 60].map(digits).join(':');
}

// Latin letters in a unit, as CLDR's narrow forms of Japanese and Chinese have them ("10s", "1.5h").
const LATIN_LETTER = /[a-z]/i;
const unitStyles = new Map<string | undefined, 'narrow' | 'short'>();

/**
 * How short a language's units can be: the narrow forms ("45 Sek." "3 мин"), unless they leave the language's
 * own script for Latin letters where the short forms keep it ("10s" but "10 秒" in Japanese, "1.5h" but
 * "1.5小时" in Chinese). Decided once a language.
 */
export function unitDisplay(locale: string | undefined): 'narrow' | 'short' {
  let style = unitStyles.get(locale);
  if (style === undefined) {
    const sample = (display: 'narrow' | 'short') =>
      ['second', 'minute', 'hour', 'day'].map((name) => new Intl.NumberFormat(locale, { style: 'unit', unit: name, unitDisplay: display }).format(1)).join(' ');
    style = LATIN_LETTER.test(sample('narrow')) && !LATIN_LETTER.test(sample('short')) ? 'short' : 'narrow';
    unitStyles.set(locale, style);
  }
  return style;
}

const unit = (locale: string | undefined, name: string, fractionDigits = 0) =>
  new Intl.NumberFormat(locale, {
    style: 'unit',
    unit: name,
    unitDisplay: unitDisplay(locale),
    minimumFractionDigits: fractionDigits,
    maximumFractionDigits: fractionDigits,
  });

/**
 * Focus time in its largest whole unit: seconds, then minutes, then hours with one decimal ("45s", "3m",
 * "1.5h" in English; each language's own narrow units and decimal mark elsewhere).
 */
export function formatFocusTime(seconds: number, locale: string | undefined = pageLocale()): string {
  if (isEnglish(locale)) {
    if (seconds < 60) return `${seconds}s`;
    if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
    return `${(seconds / 3600).toFixed(1)}h`;
  }
  if (seconds < 60) return unit(locale, 'second').format(seconds);
  if (seconds < 3600) return unit(locale, 'minute').format(Math.floor(seconds / 60));
  return unit(locale, 'hour', 1).format(seconds / 3600);
}

/** A count of days in a row, as short as the status tile needs: "5d". */
export function formatStreak(days: number, locale: string | undefined = pageLocale()): string {
  return isEnglish(locale) ? `${days}d` : unit(locale, 'day').format(days);
}

/** A share of 0–100 written as the language writes percentages ("40 %" in English, "40 %" in German, "٤٠٪"…). */
export function formatPercent(value: number, locale: string | undefined = pageLocale()): string {
  return isEnglish(locale) ? `${value} %` : new Intl.NumberFormat(locale, { style: 'percent' }).format(value / 100);
}

/** "A", "A and B", "A, B and C" in English; each language's own list elsewhere. */
export function formatList(items: readonly string[], locale: string | undefined = pageLocale()): string {
  if (isEnglish(locale)) {
    if (items.length < 2) return items.join('');
    return `${items.slice(0, -1).join(', ')} and ${items.at(-1)}`;
  }
  return new Intl.ListFormat(locale, { type: 'conjunction' }).format(items);
}

/** A whole number in the language's digits and grouping. */
export function formatCount(value: number, locale: string | undefined = pageLocale()): string {
  return isEnglish(locale) ? String(value) : new Intl.NumberFormat(locale).format(value);
}
