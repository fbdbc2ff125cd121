/** A small round light; the live ones pulse, unless the user asks for reduced motion. A quiet or disabled one
 * holds still: nothing is counting towards an alarm. */
export const statusDotVariants = {
  watching: 'size-2 bg-yellow-500',
  disabled: 'size-2 bg-red-500 opacity-50',
  quiet: 'size-2 bg-sky-400',
  sounding: 'size-2 bg-rose-500',
  active: 'size-1.5 bg-orange-400',
} as const;

/**
 * `beat`: a count that goes up with each reading the page shows (the watching light). The light then steps between
 * full and half strength with the page's own once-a-second render instead of an animation of its own: the window
 * draws one frame a second, not one for the readings and another for the light, and WebKit's display link is not
 * kept running for an endless animation. Without it, a live light pulses on its own.
 */
export function StatusDot({ variant, beat }: { variant: keyof typeof statusDotVariants; beat?: number }) {
  const live = variant === 'disabled' || variant === 'quiet' ? '' : beat === undefined ? 'motion-safe:animate-pulse-stepped' : beat % 2 ? 'motion-safe:opacity-50' : '';
  return <span aria-hidden className={`inline-block shrink-0 rounded-full ${statusDotVariants[variant]} ${live}`} />;
}
