import { describe, expect, it } from 'vitest';

import table from '../../../tests/contract/setting-rules.json';
import { DEFAULT_SETTINGS, type StoredSettings, fromStored, toStored } from './settings';
import { SETTING_RULES, ruleWords, soundIdsOf } from './settingRules';

// The same cases run through the back end's reading of the settings (settings/setting_rules_test.cc): where
// the two sides disagree on a value, one of these fails.
interface Case {
  key: keyof StoredSettings;
  value: unknown;
  valid: boolean;
  note: string;
  loaded?: unknown;
}

const { now } = table;
const cases = (table.cases as Case[]).map((entry) => ({ ...entry, shown: JSON.stringify(entry.value) }));
const defaults = toStored(DEFAULT_SETTINGS) as Required<StoredSettings>;

describe('the rules of the kept settings', () => {
  it('cover every kept setting, and only those', () => {
    expect(Object.keys(SETTING_RULES).sort()).toEqual(Object.keys(defaults).sort());
    expect(new Set(cases.map((entry) => entry.key))).toEqual(new Set(Object.keys(defaults)));
  });

  it.each(cases)('$key $shown ($note): the page may send it: $valid', ({ key, value, valid }) => {
    expect(SETTING_RULES[key].allows(value, { now, soundIds: soundIdsOf([]) })).toBe(valid);
  });

  it.each(cases)('$key $shown ($note): read from the kept file as the back end reads it', (entry) => {
    const { key, value, valid } = entry;
    const expected = Object.hasOwn(entry, 'loaded') ? entry.loaded : valid ? value : defaults[key];
    const read = toStored(fromStored({ ...defaults, [key]: value } as StoredSettings, now));
    expect(read[key]).toEqual(expected);
  });

  it('say in words what each setting may hold', () => {
    for (const key of Object.keys(defaults)) expect(ruleWords(key)).toMatch(/\w/);
    expect(ruleWords('pausedUntil')).toBe('an end at most 366 days from now');
    expect(ruleWords('workingHours')).toBe('at most 12 ranges a day, each with a start and an end');
    expect(ruleWords('repeatLimit')).toBe('never, or after 3, 5, or 10 alarms');
    expect(ruleWords('version')).toBeNull();
  });
});
