import type { Transition } from 'motion/react';

/** Movements and turns. */
export const SPRING: Transition = { type: 'spring', stiffness: 500, damping: 25, mass: 1, velocity: 0, restSpeed: 10 };

/** Appearing. */
export const FADE: Transition = { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] };

/** A shared element moving from its old box to its new one. */
export const GLIDE = { duration: 0.45, ease: [0.4, 0, 0.1, 1] } as const satisfies Transition;

/**
 * Rising into place from a little below: opacity by the fade, position by the spring. For a user who asks for
 * reduced motion it only fades in, where it stands.
 */
export function riseIn(distance: number, isMotionReduced = false) {
  return {
    initial: { opacity: 0, y: isMotionReduced ? 0 : distance },
    animate: { opacity: 1, y: 0 },
    transition: { opacity: FADE, y: SPRING },
  } as const;
}
