import { t } from '@lingui/core/macro';

/**
 * What became of a sound the page asked for, as the back end says it in the message `play-result`: the alarm
 * or a sound the user listened to, and whether it could be heard; if not, why.
 */

export type SoundProblem = 'no-output' | 'cannot-open' | 'cannot-decode';

export interface PlayResult {
  kind: 'alarm' | 'preview';
  ok: boolean;
  /** Why it could not be heard; null when it was. */
  reason: SoundProblem | null;
  /** The system's own words, for the console. */
  detail: string;
}

const PROBLEMS: readonly string[] = ['no-output', 'cannot-open', 'cannot-decode'];

/** The message's payload, or null when it is not one the page understands. */
export function parsePlayResult(payload: unknown): PlayResult | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { kind, ok, reason, detail } = payload as Record<string, unknown>;
  if ((kind !== 'alarm' && kind !== 'preview') || typeof ok !== 'boolean') return null;
  if (ok) return { kind, ok, reason: null, detail: typeof detail === 'string' ? detail : '' };
  if (typeof reason !== 'string' || !PROBLEMS.includes(reason)) return null;
  return { kind, ok, reason: reason as SoundProblem, detail: typeof detail === 'string' ? detail : '' };
}

/** Why a sound was not heard, in a whole sentence: the alarm's for the status panel, a preview's for "Listen Sound". */
export function soundProblemText(kind: PlayResult['kind'], reason: SoundProblem): string {
  if (kind === 'alarm') {
    switch (reason) {
      case 'no-output':
        return t`The alarm could not sound: no audio output could be opened.`;
      case 'cannot-open':
        return t`The alarm could not sound: its sound file could not be opened.`;
      case 'cannot-decode':
        return t`The alarm could not sound: its sound file could not be decoded.`;
    }
  }
  switch (reason) {
    case 'no-output':
      return t`The sound could not play: no audio output could be opened.`;
    case 'cannot-open':
      return t`The sound could not play: its file could not be opened.`;
    case 'cannot-decode':
      return t`The sound could not play: its file could not be decoded.`;
  }
}
