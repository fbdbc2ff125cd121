import { type Presence, type PresenceReason, mainReason } from './presence';

/**
 * What Hoonk is doing, decided once from the monitor's readings, the presence report and the settings, and shown
 * alike by the panel, the tray, the command line and D-Bus. Kinds, ids, names, Unix ms and counts: no sentences,
 * so that each surface words it in its own language and cuts it to its own room.
 */

/** Why no alarm can sound now: what the back end reports of presence, or one of the monitor's own rules. */
export type QuietReason =
  | PresenceReason
  /** `until`: when working hours begin again (Unix ms); null when no range is set at all. */
  | { kind: 'outside-hours'; until: number | null }
  /** The repeat limit reached in this stretch away: `count` alarms, no more until the user is back. */
  | { kind: 'repeat-limit'; count: number };

export type AppState =
  /** `threshold`: idle seconds before the alarm; `repeat`: it sounds again at every multiple. */
  | { state: 'watching'; threshold: number; repeat: boolean }
  /** The alarm sounded `alarm` times in this stretch away and the user is not back yet; `limit`: null for none. */
  | { state: 'sounding'; threshold: number; alarm: number; limit: number | null }
  | { state: 'quiet'; threshold: number; reason: QuietReason }
  /** `until`: the end of a timed pause (Unix ms); null for a pause until resumed. */
  | { state: 'paused'; threshold: number; until: number | null };

export interface StateInputs {
  isPaused: boolean;
  pausedUntil: number | null;
  /** Outside working hours: when they begin (Infinity: no range set); null within. */
  outsideHoursUntil: number | null;
  /** The repeat limit reached in this stretch away; null otherwise. */
  stoppedAfter: number | null;
  /** Alarms of the stretch away under way. */
  alarmsThisStretch: number;
  presence: Presence;
  threshold: number;
  isRepeatEnabled: boolean;
  /** 0: never stops. */
  repeatLimit: number;
}

/**
 * The one ranking of what Hoonk is doing: a pause the user chose over everything; then what keeps every alarm
 * away for a while (working hours, then the desktop's reasons, ranked by mainReason); then the limit of this
 * stretch; then an alarm that sounded and waits for the user; else watching.
 */
export function deriveState(inputs: StateInputs): AppState {
  const { threshold } = inputs;
  if (inputs.isPaused) return { state: 'paused', threshold, until: inputs.pausedUntil };
  if (inputs.outsideHoursUntil !== null) {
    const until = Number.isFinite(inputs.outsideHoursUntil) ? inputs.outsideHoursUntil : null;
    return { state: 'quiet', threshold, reason: { kind: 'outside-hours', until } };
  }
  const presenceReason = mainReason(inputs.presence);
  if (presenceReason) return { state: 'quiet', threshold, reason: presenceReason };
  if (inputs.stoppedAfter !== null) return { state: 'quiet', threshold, reason: { kind: 'repeat-limit', count: inputs.stoppedAfter } };
  if (inputs.alarmsThisStretch > 0) {
    const limit = inputs.isRepeatEnabled && inputs.repeatLimit > 0 ? inputs.repeatLimit : null;
    return { state: 'sounding', threshold, alarm: inputs.alarmsThisStretch, limit };
  }
  return { state: 'watching', threshold, repeat: inputs.isRepeatEnabled };
}

/**
 * Seconds until the alarm at an idle time of `idle` while watching: the threshold, or its next multiple with repeat
 * on; null when no alarm can come in this stretch (repeat off and the threshold passed, or no threshold).
 */
export function secondsToAlarm(idle: number, threshold: number, repeat: boolean): number | null {
  const step = Math.abs(threshold);
  if (step === 0) return null;
  if (!repeat) return idle < step ? step - idle : null;
  return step - (idle % step);
}
