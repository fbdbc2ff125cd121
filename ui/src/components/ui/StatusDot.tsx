/** A small round light; the live ones pulse, unless the user asks for reduced motion. */
export const statusDotVariants = {
  watching: 'size-2 bg-yellow-500 motion-safe:animate-pulse-stepped',
  disabled: 'size-2 bg-red-500 opacity-50',
  active: 'size-1.5 bg-orange-400 motion-safe:animate-pulse-stepped',
} as const;

export function StatusDot({ variant }: { variant: keyof typeof statusDotVariants }) {
  return <span aria-hidden className={`inline-block shrink-0 rounded-full ${statusDotVariants[variant]}`} />;
}
