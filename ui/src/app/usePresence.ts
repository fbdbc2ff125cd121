import { useEffect, useRef, useState } from 'react';

import { invokeCommand, listenToBackend } from '../lib/invoke';
import { NOT_QUIET, type Presence, parsePresence } from '../lib/presence';

/** Why the back end counts the user as there: asked once when the page (re)loads, then heard on every change.
 * `onChange` hears each new picture as it arrives, outside React's render (the state must follow while hidden). */
export function usePresence(onChange?: (presence: Presence) => void): Presence {
  const changed = useRef(onChange);
  changed.current = onChange;
  const [presence, setPresence] = useState<Presence>(NOT_QUIET);
  useEffect(() => {
    let live = true;
    // A message that comes before the answer is newer than it: the answer is dropped then.
    let heard = false;
    // The same picture again renders nothing: the page stays asleep while its window is hidden.
    const keep = (next: Presence) => {
      changed.current?.(next);
      setPresence((now) => (JSON.stringify(now) === JSON.stringify(next) ? now : next));
    };
    const stop = listenToBackend('presence', (payload) => {
      heard = true;
      keep(parsePresence(payload));
    });
    invokeCommand<unknown>('get_presence')
      .then((payload) => {
        if (live && !heard) keep(parsePresence(payload));
      })
      .catch((error: unknown) => console.error('Failed to read what keeps Hoonk quiet:', error));
    return () => {
      live = false;
      stop();
    };
  }, []);
  return presence;
}
