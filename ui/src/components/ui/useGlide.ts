import { useReducedMotion } from 'motion/react';
import { type RefObject, useLayoutEffect, useRef } from 'react';

import { GLIDE } from '../../lib/motion';

const GLIDE_EASING = `cubic-bezier(${GLIDE.ease.join(', ')})`;
const GLIDE_MS = GLIDE.duration * 1000;

/**
 * Moves `layer`, which sits in the selected item, from the box of the previously selected item to its own,
 * so that one highlight seems to travel between items. Nothing moves on the first selection or when the
 * engine cannot animate; for a user who asks for reduced motion the highlight fades in where it lands.
 */
export function useGlide<K>(
  selected: K | undefined,
  items: ReadonlyMap<K, HTMLElement>,
  layer: RefObject<HTMLElement | null>,
) {
  const previous = useRef<K | undefined>(selected);
  const isMotionReduced = useReducedMotion() ?? false;

  useLayoutEffect(() => {
    if (selected === undefined) return; // remember the last selected item for the next glide
    const from = previous.current === undefined ? undefined : items.get(previous.current);
    previous.current = selected;
    const to = items.get(selected);
    const element = layer.current;
    if (!from || !to || from === to || !element || typeof element.animate !== 'function') return;
    if (isMotionReduced) {
      element.animate([{ opacity: 0 }, { opacity: 1 }], { duration: GLIDE_MS, easing: GLIDE_EASING });
      return;
    }
    const start = from.getBoundingClientRect();
    const end = to.getBoundingClientRect();
    element.animate(
      [
        {
          transform: `translate(${start.left - end.left}px, ${start.top - end.top}px)`,
          width: `${start.width}px`,
          height: `${start.height}px`,
        },
        { transform: 'translate(0, 0)', width: `${end.width}px`, height: `${end.height}px` },
      ],
      { duration: GLIDE_MS, easing: GLIDE_EASING },
    );
  }, [selected, items, layer, isMotionReduced]);
}
