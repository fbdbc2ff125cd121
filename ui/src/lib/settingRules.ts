import { plural, t } from '@lingui/core/macro';

import { pageLocale } from '../i18n/locale';
import { formatCount, formatPercent } from './format';
import type { IgnoredApp, StoredSettings, StoredSound } from './settings';
import { BUILT_IN_SOUND_IDS, soundNameFromPath } from './sounds';
import { MAX_THRESHOLD_SECONDS, MIN_THRESHOLD_SECONDS, isValidThreshold } from './threshold';
import { type TimeRange, type WorkingHours, minutesOf } from './workingHours';

/**
 * What each kept setting may hold: one rule per setting, used by the loader, by the editors and by the save.
 * The back end keeps its own table of the same rules; tests/contract/setting-rules.json holds the cases both
 * sides are held to, so that the page never makes a value the back end refuses, nor reads a kept file otherwise.
 */

/** The longest timed pause, from whatever asks for it: the tray, the command line, D-Bus or a kept file. */
export const MAX_PAUSE_DAYS = 366;
const DAY_MS = 86_400_000;
/** More ranges than this on one day is no working day a person would set. */
export const MAX_RANGES_A_DAY = 12;
export const MIN_VOLUME = 0;
export const MAX_VOLUME = 100;
/** The choices of a repeat limit: never (0), or after this many alarms. */
export const REPEAT_LIMITS = [0, 3, 5, 10] as const;

/** What a rule may look at besides the value: the wall clock, and the ids of the gallery for the active sound. */
export interface RuleContext {
  now: number;
  /** The built-in sounds and the imported ones kept beside the value. */
  soundIds: readonly string[];
}

export interface SettingRule<T> {
  /** Whether the back end keeps `value` as it is when the page saves it. */
  allows(value: unknown, context: RuleContext): boolean;
  /**
   * What a kept value reads as: the value, or a file's list with its unusable entries left out; undefined where
   * nothing of it is usable and the default holds.
   */
  read(value: unknown, context: RuleContext): T | undefined;
  /** What the setting may hold, in the user's words: said where a value was not kept. */
  words(): string;
}

const isWholeNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value);

/** A rule whose values are kept as they are or not at all. */
function exact<T>(test: (value: unknown, context: RuleContext) => value is T, words: () => string): SettingRule<T> {
  return { allows: test, read: (value, context) => (test(value, context) ? value : undefined), words };
}

const onOrOff = exact(
  (value): value is boolean => typeof value === 'boolean',
  () => t({ message: 'on or off', comment: 'what a switch setting may hold, said where a value was not kept' }),
);

const isNonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// ── Working hours ──────────────────────────────────────────────────────────────────────────────────────

function readRange(value: unknown): TimeRange | null {
  if (!isObject(value)) return null;
  const { start, end } = value;
  // Start equal to end is a range of a whole day, as every range whose end is not after its start runs on.
  return typeof start === 'string' && typeof end === 'string' && minutesOf(start) !== null && minutesOf(end) !== null
    ? { start, end }
    : null;
}

const hasWeekShape = (value: unknown): value is { enabled: boolean; days: unknown[] } =>
  isObject(value) && typeof value.enabled === 'boolean' && Array.isArray(value.days) && value.days.length === 7;

const workingHours: SettingRule<WorkingHours> = {
  allows: (value) =>
    hasWeekShape(value) &&
    value.days.every((day) => Array.isArray(day) && day.length <= MAX_RANGES_A_DAY && day.every((range) => readRange(range) !== null)),
  // A file's unusable range alone is left out, and a day keeps its first ranges up to the most it may have.
  read: (value) =>
    hasWeekShape(value)
      ? {
          enabled: value.enabled,
          days: value.days.map((day) =>
            Array.isArray(day)
              ? day.flatMap((range) => readRange(range) ?? []).slice(0, MAX_RANGES_A_DAY)
              : [],
          ),
        }
      : undefined,
  words: () =>
    plural(MAX_RANGES_A_DAY, {
      one: 'at most # range a day, each with a start and an end',
      other: 'at most # ranges a day, each with a start and an end',
    }),
};

// ── Lists ──────────────────────────────────────────────────────────────────────────────────────────────

/** An id not taken yet, made from the one an entry had: "a-2", "a-3"… */
function freeId(base: string, taken: ReadonlySet<string>): string {
  for (let n = 2; ; n += 1) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

interface ReadSounds {
  sounds: StoredSound[];
  /** Whether an entry had to be left out or mended: the page then may not send the list so. */
  mended: boolean;
}

function readSounds(list: unknown[]): ReadSounds {
  const sounds: StoredSound[] = [];
  const taken = new Set<string>();
  let mended = false;
  for (const entry of list) {
    if (!isObject(entry) || !isNonEmptyText(entry.file)) {
      mended = true;
      continue;
    }
    const { file, name, id } = entry;
    if (name !== undefined && !isNonEmptyText(name)) mended = true;
    let kept: string;
    if (!isNonEmptyText(id)) {
      kept = taken.has('imported') ? freeId('imported', taken) : 'imported';
      mended = true;
    } else if (taken.has(id)) {
      kept = freeId(id, taken);
      mended = true;
    } else {
      kept = id;
    }
    taken.add(kept);
    sounds.push({ id: kept, name: isNonEmptyText(name) ? name : soundNameFromPath(file), file });
  }
  return { sounds, mended };
}

const sounds: SettingRule<StoredSound[]> = {
  allows: (value) => Array.isArray(value) && !readSounds(value).mended,
  read: (value) => (Array.isArray(value) ? readSounds(value).sounds : undefined),
  words: () => t`sound files, each with an id no other sound has`,
};

function readIgnoredApps(list: unknown[]): { apps: IgnoredApp[]; mended: boolean } {
  const apps: IgnoredApp[] = [];
  let mended = false;
  for (const entry of list) {
    if (!isObject(entry) || !isNonEmptyText(entry.id)) {
      mended = true;
      continue;
    }
    const { id, name } = entry;
    // The same application twice is one choice, not a fault.
    if (apps.some((app) => app.id === id)) continue;
    apps.push({ id, name: isNonEmptyText(name) ? name : id });
  }
  return { apps, mended };
}

const ignoredApps: SettingRule<IgnoredApp[]> = {
  allows: (value) => Array.isArray(value) && !readIgnoredApps(value).mended,
  read: (value) => (Array.isArray(value) ? readIgnoredApps(value).apps : undefined),
  words: () => t`applications, each named by its id`,
};

// ── The table ──────────────────────────────────────────────────────────────────────────────────────────

type RuleTable = { [K in keyof StoredSettings]-?: SettingRule<Exclude<StoredSettings[K], undefined>> };

export const SETTING_RULES: RuleTable = {
  // The custom-seconds field reads what is typed by the same limits (threshold.ts).
  idleThreshold: exact(isValidThreshold, () => {
    const shortest = formatCount(MIN_THRESHOLD_SECONDS);
    const longest = formatCount(MAX_THRESHOLD_SECONDS);
    return t`a whole number of seconds from ${shortest} to ${longest}`;
  }),
  isRepeatEnabled: onOrOff,
  activeSoundId: exact(
    (value, { soundIds }): value is string => isNonEmptyText(value) && soundIds.includes(value),
    () => t`one of the sounds of the gallery`,
  ),
  sounds,
  quietWhileFullScreen: onOrOff,
  quietWhileLocked: onOrOff,
  volume: exact(
    (value): value is number => isWholeNumber(value) && value >= MIN_VOLUME && value <= MAX_VOLUME,
    () => {
      const lowest = formatPercent(MIN_VOLUME);
      const highest = formatPercent(MAX_VOLUME);
      return t`a whole percentage from ${lowest} to ${highest}`;
    },
  ),
  gentleStart: onOrOff,
  pausedUntil: {
    // Unix milliseconds. One that has passed is a pause that is over: kept, and read as none.
    allows: (value, { now }) =>
      value === null || (isWholeNumber(value) && value >= 0 && value <= now + MAX_PAUSE_DAYS * DAY_MS),
    read: (value, context) =>
      SETTING_RULES.pausedUntil.allows(value, context) ? (value !== null && (value as number) > context.now ? (value as number) : null) : undefined,
    words: () =>
      plural(MAX_PAUSE_DAYS, {
        one: 'an end at most # day from now',
        other: 'an end at most # days from now',
      }),
  },
  keepHistory: onOrOff,
  notifyWithAlarm: onOrOff,
  quietDuringCalls: onOrOff,
  quietWhileDoNotDisturb: onOrOff,
  ignoredApps,
  repeatLimit: exact(
    (value): value is (typeof REPEAT_LIMITS)[number] => REPEAT_LIMITS.includes(value as (typeof REPEAT_LIMITS)[number]),
    () => {
      const counts = REPEAT_LIMITS.filter((limit) => limit > 0).map((limit) => formatCount(limit));
      const choices = new Intl.ListFormat(pageLocale(), { type: 'disjunction' }).format(counts);
      return t({ message: `never, or after ${choices} alarms`, comment: 'choices is a list such as "3, 5 or 10"' });
    },
  ),
  workingHours,
};

/** The gallery's ids for a kept list of imported sounds. */
export function soundIdsOf(stored: readonly StoredSound[]): string[] {
  return [...BUILT_IN_SOUND_IDS, ...stored.map((sound) => sound.id)];
}

/** What a setting may hold in the user's words, or null for a key that has no rule here. */
export function ruleWords(key: string): string | null {
  return Object.hasOwn(SETTING_RULES, key) ? SETTING_RULES[key as keyof RuleTable].words() : null;
}
