import { describe, expect, it } from 'vitest';

import { type PresenceReason, idleHiddenNote, outsideHoursLine, parsePresence, quietReasonLine } from './presence';

const quiet = (...reasons: PresenceReason[]) => parsePresence({ quiet: true, reasons, seen: [] });

describe('quietReasonLine', () => {
  it.each<[string, PresenceReason[], string]>([
    ['a call with its app', [{ kind: 'call', appName: 'Zoom', appId: 'zoom' }], 'Quiet: in a call (Zoom)'],
    ['a call named by id only', [{ kind: 'call', appId: 'org.jitsi' }], 'Quiet: in a call (org.jitsi)'],
    ['an anonymous call', [{ kind: 'call' }], 'Quiet: in a call'],
    ['an inhibitor doing something', [{ kind: 'inhibitor', appName: 'Firefox', detail: 'Playing video' }], 'Quiet: Firefox is playing video'],
    ['an inhibitor with a bare reason', [{ kind: 'inhibitor', appName: 'Caffeine', detail: 'Inhibit' }], 'Quiet: Caffeine keeps the screen awake (Inhibit)'],
    ['an inhibitor without a reason', [{ kind: 'inhibitor', appName: 'mpv' }], 'Quiet: mpv keeps the screen awake'],
    ['an anonymous inhibitor', [{ kind: 'inhibitor', detail: 'Playing' }], 'Quiet: an application keeps the screen awake'],
    ['a full-screen window', [{ kind: 'fullscreen' }], 'Quiet: a full-screen window'],
    ['a full-screen window a Wayland compositor names', [{ kind: 'fullscreen', appId: 'org.example.Film' }], 'Quiet: a full-screen window (org.example.Film)'],
    ['a full-screen window of a known application', [{ kind: 'fullscreen', appId: 'mpv', appName: 'mpv Media Player' }], 'Quiet: a full-screen window (mpv Media Player)'],
    ['the lock', [{ kind: 'locked' }], 'Quiet: the screen is locked'],
    ['Do Not Disturb', [{ kind: 'dnd' }], 'Quiet: Do Not Disturb'],
    // Several at once: the lock says most, then a call, then a named application, then the anonymous rest.
    ['the lock over a call', [{ kind: 'call', appName: 'Zoom' }, { kind: 'locked' }], 'Quiet: the screen is locked'],
    ['a call over DND', [{ kind: 'dnd' }, { kind: 'call', appName: 'Zoom' }], 'Quiet: in a call (Zoom)'],
    ['a named inhibitor over full screen', [{ kind: 'fullscreen' }, { kind: 'inhibitor', appName: 'VLC' }], 'Quiet: VLC keeps the screen awake'],
  ])('%s', (_, reasons, line) => {
    expect(quietReasonLine(quiet(...reasons))).toBe(line);
  });

  it('says nothing while not quiet, even with reasons left in the report', () => {
    expect(quietReasonLine(parsePresence({ quiet: false, reasons: [{ kind: 'dnd' }], seen: [] }))).toBeNull();
  });
});

describe('parsePresence', () => {
  it.each([null, 'quiet', 42, []])('reads %j as nothing keeping Hoonk quiet', (payload) => {
    expect(parsePresence(payload)).toEqual({ quiet: false, reasons: [], seen: [], idleHiddenByInhibitors: false });
  });

  it('drops malformed reasons and seen apps, names a seen app by its id without a name, and lists each once', () => {
    const presence = parsePresence({
      quiet: true,
      reasons: [{ kind: 'party' }, null, { kind: 'call', appName: 42, appId: '' }],
      seen: [{ id: 'zoom', name: 'Zoom' }, { id: 'zoom', name: 'Zoom again' }, { name: 'no id' }, { id: 'mpv' }],
    });
    expect(presence.reasons).toEqual([{ kind: 'call' }]);
    expect(presence.seen).toEqual([
      { id: 'zoom', name: 'Zoom' },
      { id: 'mpv', name: 'mpv' },
    ]);
  });

  it('is not quiet when it is said to be but no reason survives', () => {
    expect(parsePresence({ quiet: true, reasons: [{ kind: 'party' }] }).quiet).toBe(false);
  });
});

describe('idleHiddenNote', () => {
  it('names the inhibiting application only where the desktop hides idle time under inhibitors', () => {
    const reasons = [{ kind: 'inhibitor', appName: 'Spotify' }];
    expect(idleHiddenNote(parsePresence({ quiet: true, reasons, idleHiddenByInhibitors: true }))).toBe(
      'The desktop holds the idle time at zero while Spotify keeps the screen awake.',
    );
    expect(idleHiddenNote(parsePresence({ quiet: true, reasons, idleHiddenByInhibitors: false }))).toBeNull();
    expect(idleHiddenNote(parsePresence({ quiet: true, reasons: [{ kind: 'dnd' }], idleHiddenByInhibitors: true }))).toBeNull();
  });
});

describe('outsideHoursLine', () => {
  const friday = new Date(2026, 2, 6, 20, 0).getTime(); // a Friday evening, local time
  it.each([
    ['later today', new Date(2026, 2, 6, 22, 30).getTime(), friday, /^Outside working hours until 10:30\sPM$/],
    ['on another day', new Date(2026, 2, 9, 9, 0).getTime(), friday, /^Outside working hours until Mon 9:00\sAM$/],
    // A Friday's own range later the same day: "until Fri 1:30 PM" would read as a week away.
    ['a Friday morning', new Date(2026, 2, 6, 13, 30).getTime(), new Date(2026, 2, 6, 7, 0).getTime(), /^Outside working hours until 1:30\sPM$/],
  ])('names the time working hours begin again %s, and its weekday only when not today', (_, until, now, line) => {
    // The page's language here is English (United States): a 12-hour clock.
    expect(outsideHoursLine(until, now)).toMatch(line);
  });

  it('says no time without any range', () => {
    expect(outsideHoursLine(Number.POSITIVE_INFINITY)).toBe('Outside working hours');
  });
});
