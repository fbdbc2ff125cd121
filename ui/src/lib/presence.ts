import { plural, t } from '@lingui/core/macro';

import { pageLocale } from '../i18n/locale';
import type { QuietReason } from './appState';
import { formatClock } from './localDay';

/** One signal that counts as the user being there without input. */
export interface PresenceReason {
  kind: 'call' | 'inhibitor' | 'fullscreen' | 'locked' | 'dnd';
  appId?: string;
  appName?: string;
  /** An inhibitor's own words for why it holds the screen awake ("Playing video"). */
  detail?: string;
}

/** An application seen holding an inhibitor, recording or full screen: what the ignore list picks from. */
export interface SeenApp {
  id: string;
  name: string;
}

/** What the back end's `presence` message and `get_presence` answer carry. */
export interface Presence {
  quiet: boolean;
  reasons: PresenceReason[];
  seen: SeenApp[];
  /** The compositor reports no idleness at all while any inhibitor is held. */
  idleHiddenByInhibitors: boolean;
}

export const NOT_QUIET: Presence = { quiet: false, reasons: [], seen: [], idleHiddenByInhibitors: false };

const KINDS: readonly PresenceReason['kind'][] = ['call', 'inhibitor', 'fullscreen', 'locked', 'dnd'];
const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/** The back end's report as the page uses it; anything malformed is dropped rather than shown. */
export function parsePresence(payload: unknown): Presence {
  if (typeof payload !== 'object' || payload === null) return NOT_QUIET;
  const given = payload as Record<string, unknown>;
  const reasons: PresenceReason[] = [];
  for (const entry of Array.isArray(given.reasons) ? (given.reasons as unknown[]) : []) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { kind, appId, appName, detail } = entry as Record<string, unknown>;
    if (!KINDS.includes(kind as PresenceReason['kind'])) continue;
    const reason: PresenceReason = { kind: kind as PresenceReason['kind'] };
    const [id, name, said] = [text(appId), text(appName), text(detail)];
    if (id) reason.appId = id;
    if (name) reason.appName = name;
    if (said) reason.detail = said;
    reasons.push(reason);
  }
  const seen: SeenApp[] = [];
  for (const entry of Array.isArray(given.seen) ? (given.seen as unknown[]) : []) {
    const id = text((entry as Record<string, unknown> | null)?.id);
    if (!id || seen.some((app) => app.id === id)) continue;
    seen.push({ id, name: text((entry as Record<string, unknown>).name) ?? id });
  }
  return {
    quiet: given.quiet === true && reasons.length > 0,
    reasons,
    seen,
    idleHiddenByInhibitors: given.idleHiddenByInhibitors === true,
  };
}

// The reason that says most comes first: a lock over everything, a named application over an anonymous window.
function rank({ kind, appId, appName }: PresenceReason): number {
  if (kind === 'locked') return 0;
  if (kind === 'call') return 1;
  if (kind === 'inhibitor') return appId || appName ? 2 : 3;
  return kind === 'fullscreen' ? 4 : 5;
}

/** The reason the panel and the tray's tooltip show, or null while nothing keeps Hoonk quiet. */
export function mainReason(presence: Presence): PresenceReason | null {
  if (!presence.quiet || presence.reasons.length === 0) return null;
  return presence.reasons.reduce((best, reason) => (rank(reason) < rank(best) ? reason : best));
}

// "Playing video" reads on after "Firefox is"; "Inhibit" or "User request" do not.
const readsAsActivity = (detail: string) => {
  const first = detail.split(' ')[0] ?? '';
  return first.length > 4 && first.endsWith('ing');
};

/** One line a person understands: "Quiet: in a call (Zoom)", "Quiet: Firefox is playing video"… */
export function quietReasonLine(presence: Presence): string | null {
  const reason = mainReason(presence);
  return reason ? reasonLine(reason) : null;
}

/** The panel's words for why no alarm can sound now: the desktop's reasons, working hours, the repeat limit. */
export function reasonLine(reason: QuietReason): string {
  if (reason.kind === 'outside-hours') return outsideHoursLine(reason.until ?? Number.POSITIVE_INFINITY);
  if (reason.kind === 'repeat-limit') {
    const stoppedAfter = reason.count;
    return plural(stoppedAfter, { one: 'Stopped after # alarm', other: 'Stopped after # alarms' });
  }
  const name = reason.appName ?? reason.appId ?? '';
  switch (reason.kind) {
    case 'call':
      return name ? t`Quiet: in a call (${name})` : t`Quiet: in a call`;
    case 'inhibitor': {
      const detail = reason.detail ?? '';
      if (!name) return t`Quiet: an application keeps the screen awake`;
      if (detail && readsAsActivity(detail)) {
        const activity = detail.charAt(0).toLowerCase() + detail.slice(1);
        return t({
          message: `Quiet: ${name} is ${activity}`,
          comment: "activity is the application's own words, e.g. 'playing video'",
        });
      }
      if (detail) return t`Quiet: ${name} keeps the screen awake (${detail})`;
      return t`Quiet: ${name} keeps the screen awake`;
    }
    case 'fullscreen':
      // Named by the window's app id (on X11 its GTK application id or WM_CLASS class); a window that gives
      // none comes unnamed.
      return name ? t`Quiet: a full-screen window (${name})` : t`Quiet: a full-screen window`;
    case 'locked':
      return t`Quiet: the screen is locked`;
    case 'dnd':
      return t`Quiet: Do Not Disturb`;
  }
}

/**
 * Said under the reason where the desktop stops counting idle time while any application inhibits: no rule of
 * Hoonk's, not even the ignore list, can see the user leave then.
 */
export function idleHiddenNote(presence: Presence): string | null {
  if (!presence.idleHiddenByInhibitors) return null;
  const inhibitor = presence.reasons.find((reason) => reason.kind === 'inhibitor');
  if (!inhibitor) return null;
  const name = inhibitor.appName ?? inhibitor.appId;
  return name
    ? t`The desktop holds the idle time at zero while ${name} keeps the screen awake.`
    : t`The desktop holds the idle time at zero while an application keeps the screen awake.`;
}

/** "Outside working hours until 17:00", or "until Mon 09:00" when that is another day than `now`'s, in the
 * user's clock; `until` may be Infinity when no range is set at all. */
export function outsideHoursLine(until: number, now: number = Date.now()): string {
  if (!Number.isFinite(until)) return t`Outside working hours`;
  const when = formatClock(until, pageLocale(), now);
  return t({ message: `Outside working hours until ${when}`, comment: 'when is a weekday and a time, e.g. Mon 09:00' });
}
