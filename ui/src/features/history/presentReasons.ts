import { i18n } from '@lingui/core';
import { msg, t } from '@lingui/core/macro';

import { formatDuration } from '../../lib/duration';
import type { DaySummary, PresentReason } from '../../lib/history';

/** The order a day's time present without input is told in: most often the larger shares first. */
const REASONS: readonly PresentReason[] = ['call', 'locked', 'inhibitor', 'fullscreen', 'dnd', 'unknown'];

const NAMES = {
  call: msg({ message: 'In a call', comment: 'a stretch of the day: the user was in a call without typing' }),
  locked: msg({ message: 'Screen locked', comment: 'a stretch of the day: the screen was locked' }),
  inhibitor: msg({ message: 'Screen kept on by an app', comment: 'a stretch of the day: a video player or the like kept the screen on' }),
  fullscreen: msg({ message: 'Full screen', comment: 'a stretch of the day: a full-screen window (a film, a presentation)' }),
  dnd: msg({ message: 'Do Not Disturb', comment: 'a stretch of the day: the desktop’s Do Not Disturb was on' }),
} as const;

/** What a stretch present without input was, in words; none for a reason the history did not keep. */
export function presentReasonName(reason: string | null | undefined): string | null {
  return reason && reason in NAMES ? i18n._(NAMES[reason as keyof typeof NAMES]) : null;
}

/** "In calls 40 min" */
function share(reason: PresentReason, seconds: number): string {
  const length = formatDuration(seconds);
  switch (reason) {
    case 'call':
      return t({ message: `In calls ${length}`, comment: 'a share of the time present without input' });
    case 'locked':
      return t({ message: `Locked ${length}`, comment: 'a share of the time present without input: the screen was locked' });
    case 'inhibitor':
      return t({ message: `Screen kept on by apps ${length}`, comment: 'a share of the time present without input' });
    case 'fullscreen':
      return t({ message: `Full screen ${length}`, comment: 'a share of the time present without input' });
    case 'dnd':
      return t({ message: `Do Not Disturb ${length}`, comment: 'a share of the time present without input' });
    case 'unknown':
      return t({ message: `Reason not recorded ${length}`, comment: 'a share of the time present without input, kept by an older Hoonk that did not record why' });
  }
}

/**
 * ["In calls 40 min", "Locked 1 h 00 min"]: the day's time present without input by reason, one line each (a
 * duration may hold commas of its own, "2 Std., 30 Min.", so they are not joined into one sentence); empty when
 * there is none.
 */
export function presentShares(day: DaySummary): string[] {
  const by = day.presentSeconds ?? {};
  const known = new Set<string>(REASONS);
  const unknown = Object.entries(by)
    .filter(([reason]) => !known.has(reason))
    .reduce((sum, [, seconds]) => sum + (seconds ?? 0), by.unknown ?? 0);
  return REASONS.map((reason) => [reason, reason === 'unknown' ? unknown : (by[reason] ?? 0)] as const)
    .filter(([, seconds]) => seconds > 0)
    .map(([reason, seconds]) => share(reason, seconds));
}
