import { useEffect, useRef, useState } from 'react';

import { invokeCommand, listenToBackend } from '../lib/invoke';
import { type SoundProblem, parsePlayResult } from '../lib/soundOutcome';
import type { IdleMonitorStore } from './idleMonitorStore';

export interface SoundOutcomes {
  /** Why the last alarm could not be heard; null once one is heard (or none has sounded). */
  alarmProblem: SoundProblem | null;
  /** Why the last sound the user listened to could not be heard; null when it was. */
  previewProblem: SoundProblem | null;
}

/**
 * What the back end says of each sound (`play-result`). After an alarm, the first tick that finds the user back
 * tells the back end, which takes the alarm's notification away if one is up.
 */
export function useSoundOutcomes(monitor: IdleMonitorStore): SoundOutcomes {
  const [outcomes, setOutcomes] = useState<SoundOutcomes>({ alarmProblem: null, previewProblem: null });
  const alarmSinceReturn = useRef(false);

  useEffect(
    () =>
      listenToBackend('play-result', (payload) => {
        const result = parsePlayResult(payload);
        if (!result) return console.error('Unknown sound result:', payload);
        if (!result.ok) console.error(`The ${result.kind === 'alarm' ? 'alarm' : 'sound'} could not be heard:`, result.reason, result.detail);
        if (result.kind === 'alarm') {
          alarmSinceReturn.current = true;
          // The same word again renders nothing: an alarm heard while the window is hidden must not wake it.
          setOutcomes((now) => (now.alarmProblem === result.reason ? now : { ...now, alarmProblem: result.reason }));
        } else {
          setOutcomes((now) => (now.previewProblem === result.reason ? now : { ...now, previewProblem: result.reason }));
        }
      }),
    [],
  );

  useEffect(
    () =>
      monitor.listen((event) => {
        if (event.type !== 'tick' || event.idleSeconds !== 0 || !alarmSinceReturn.current) return;
        alarmSinceReturn.current = false;
        invokeCommand('dismiss_alarm_notice').catch((error: unknown) => console.error('Failed to dismiss the alarm notice:', error));
      }),
    [monitor],
  );

  return outcomes;
}
