// Berlin changes its clocks on the last Sundays of March (02:00 -> 03:00) and October (03:00 -> 02:00):
// the cases below cross those nights. Set before any date is made; Node reads TZ again when it changes.
process.env.TZ = 'Europe/Berlin';

import { describe, expect, it } from 'vitest';

import { type TimedPause, formatPauseEnd, pauseEnd, pendingPauseEnd } from './pause';

const at = (iso: string) => Date.parse(iso);

describe('pauseEnd', () => {
  it('runs in Berlin time', () => {
    expect(new Date(at('2026-01-15T12:00:00Z')).getTimezoneOffset()).toBe(-60);
    expect(new Date(at('2026-07-15T12:00:00Z')).getTimezoneOffset()).toBe(-120);
  });

  it.each<{ pause: TimedPause; from: string; to: string; why: string }>([
    { pause: 'pause-30m', from: '2026-05-12T14:00:00+02:00', to: '2026-05-12T14:30:00+02:00', why: 'an afternoon' },
    { pause: 'pause-1h', from: '2026-05-12T23:30:00+02:00', to: '2026-05-13T00:30:00+02:00', why: 'across midnight' },
    { pause: 'pause-30m', from: '2026-12-31T23:45:00+01:00', to: '2027-01-01T00:15:00+01:00', why: 'into a new year' },
    // Real time, not wall-clock time: the hour that does not exist is not waited for.
    { pause: 'pause-30m', from: '2026-03-29T01:45:00+01:00', to: '2026-03-29T03:15:00+02:00', why: 'clocks go forward' },
    { pause: 'pause-1h', from: '2026-10-25T02:30:00+02:00', to: '2026-10-25T02:30:00+01:00', why: 'clocks go back' },
    { pause: 'pause-tomorrow', from: '2026-05-12T14:00:00+02:00', to: '2026-05-13T06:00:00+02:00', why: 'an afternoon' },
    { pause: 'pause-tomorrow', from: '2026-05-12T23:59:00+02:00', to: '2026-05-13T06:00:00+02:00', why: 'just before midnight' },
    { pause: 'pause-tomorrow', from: '2026-05-13T00:30:00+02:00', to: '2026-05-14T06:00:00+02:00', why: 'just after midnight' },
    { pause: 'pause-tomorrow', from: '2026-01-31T20:00:00+01:00', to: '2026-02-01T06:00:00+01:00', why: 'month end' },
    { pause: 'pause-tomorrow', from: '2026-12-31T20:00:00+01:00', to: '2027-01-01T06:00:00+01:00', why: 'year end' },
    // 06:00 is summer time on the morning after the clocks go forward (15 hours later, not 16)...
    { pause: 'pause-tomorrow', from: '2026-03-28T15:00:00+01:00', to: '2026-03-29T06:00:00+02:00', why: 'March change' },
    // ...and winter time on the morning after they go back (17 hours later, not 16).
    { pause: 'pause-tomorrow', from: '2026-10-24T14:00:00+02:00', to: '2026-10-25T06:00:00+01:00', why: 'October change' },
    // Started in the skipped or the doubled night hour itself.
    { pause: 'pause-tomorrow', from: '2026-03-29T03:30:00+02:00', to: '2026-03-30T06:00:00+02:00', why: 'after the jump' },
    { pause: 'pause-tomorrow', from: '2026-10-25T02:30:00+01:00', to: '2026-10-26T06:00:00+01:00', why: 'repeated hour' },
  ])('$pause from $from ($why) ends at $to', ({ pause, from, to }) => {
    expect(new Date(pauseEnd(pause, at(from))).toISOString()).toBe(new Date(at(to)).toISOString());
  });
});

describe('pendingPauseEnd', () => {
  const now = at('2026-05-12T14:00:00Z');
  it.each([
    { kept: now + 1, ahead: now + 1 },
    { kept: now + 86_400_000, ahead: now + 86_400_000 },
    { kept: now, ahead: null },
    { kept: now - 60_000, ahead: null },
    { kept: null, ahead: null },
    { kept: undefined, ahead: null },
    { kept: '2026-05-12T15:00:00Z', ahead: null },
    { kept: Number.NaN, ahead: null },
    { kept: Number.POSITIVE_INFINITY, ahead: null },
  ])('a kept end of $kept is $ahead', ({ kept, ahead }) => {
    expect(pendingPauseEnd(kept, now)).toBe(ahead);
  });
});

describe('formatPauseEnd', () => {
  const now = at('2026-05-12T10:00:00+02:00');
  it.each([
    { until: '2026-05-12T14:30:00+02:00', locale: 'en-GB', shown: '14:30' },
    { until: '2026-05-12T23:59:00+02:00', locale: 'en-GB', shown: '23:59' },
    { until: '2026-05-12T10:05:00+02:00', locale: 'en-GB', shown: '10:05' },
    { until: '2026-05-12T11:05:00+02:00', locale: 'de-DE', shown: '11:05' },
    { until: '2026-05-13T06:00:00+02:00', locale: 'en-GB', shown: 'Wed 06:00' },
    { until: '2026-05-13T06:00:00+02:00', locale: 'de-DE', shown: 'Mi., 06:00' },
    { until: '2026-05-12T14:30:00+02:00', locale: 'en-US', shown: '2:30 PM' },
    { until: '2026-05-13T06:00:00+02:00', locale: 'en-US', shown: 'Wed 6:00 AM' },
  ])('$until reads "$shown" in $locale', ({ until, locale, shown }) => {
    expect(formatPauseEnd(at(until), now, locale)).toBe(shown);
  });
});
