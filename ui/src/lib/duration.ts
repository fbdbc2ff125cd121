import { isEnglish, pageLocale } from '../i18n/locale';

// A no-break space keeps each number on the line of its unit when a narrow tile wraps the text.
const NBSP = '\u00a0';

interface DurationFormatLike {
  format(duration: Record<string, number>): string;
}
type DurationFormatConstructor = new (locale: string | undefined, options: Record<string, string>) => DurationFormatLike;

function engineDurationFormat(): DurationFormatConstructor | undefined {
  return (Intl as unknown as { DurationFormat?: DurationFormatConstructor }).DurationFormat;
}

/** The parts of a duration that show: seconds alone under a minute, else hours (when any) and minutes, the
 * minutes rounded to the nearest. */
function parts(whole: number): Record<string, number> {
  if (whole === 0) return { minutes: 0 };
  if (whole < 60) return { seconds: whole };
  const totalMinutes = Math.round(whole / 60);
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  return hours === 0 ? { minutes } : { hours, minutes };
}

function englishDuration(whole: number): string {
  const { hours, minutes, seconds } = parts(whole);
  if (seconds !== undefined) return `${seconds}${NBSP}s`;
  if (hours === undefined) return `${minutes}${NBSP}min`;
  return `${hours}${NBSP}h ${String(minutes).padStart(2, '0')}${NBSP}min`;
}

const UNITS: Record<string, string> = { hours: 'hour', minutes: 'minute', seconds: 'second' };

/**
 * A length of time for people: "2 h 05 min", "45 min", "46 s" in English, each language's short units
 * elsewhere (Intl.DurationFormat where the engine has it, else its units joined as the language lists them).
 * Under a minute it reads in seconds; from a minute on, in minutes rounded to the nearest (108 s read "2 min"),
 * as close to what was counted as the unit allows. Anything that is not a positive number reads as no minutes.
 */
export function formatDuration(seconds: number, locale: string | undefined = pageLocale()): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.round(seconds) : 0;
  if (isEnglish(locale)) return englishDuration(whole);
  const shown = parts(whole);
  const DurationFormat = engineDurationFormat();
  if (DurationFormat) {
    // Zero minutes beside whole hours still show, as in "1 h 00 min"; under a minute the seconds stand alone
    // ("46 Sek.", not "0 Min., 46 Sek.").
    const options: Record<string, string> = shown.hours === undefined ? { style: 'short' } : { style: 'short', minutesDisplay: 'always' };
    return new DurationFormat(locale, options).format(shown);
  }
  const pieces = Object.entries(shown).map(([name, value]) =>
    new Intl.NumberFormat(locale, { style: 'unit', unit: UNITS[name] ?? 'minute', unitDisplay: 'short' }).format(value),
  );
  return new Intl.ListFormat(locale, { type: 'unit', style: 'narrow' }).format(pieces);
}
