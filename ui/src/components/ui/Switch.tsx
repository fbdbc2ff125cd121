/** The look of an on/off switch; the control that owns it carries the role and the state. */
export function Switch({ on }: { on: boolean }) {
  return (
    <span
      aria-hidden
      className={`relative inline-block h-4 w-8 shrink-0 rounded-full transition-colors duration-150 ${on ? 'bg-orange-500' : 'bg-zinc-700'}`}
    >
      <span
        className={`absolute top-0.5 size-3 rounded-full bg-white transition-[inset-inline-start] duration-150 motion-reduce:transition-none ${on ? 'start-[1.125rem]' : 'start-0.5'}`}
      />
    </span>
  );
}
