/** The look of an on/off switch; the control that owns it carries the role and the state. */
export function Switch({ on }: { on: boolean }) {
  return (
    <span
      aria-hidden
      className={`relative inline-block h-4 w-8 shrink-0 rounded-full transition-colors duration-150 ${on ? 'bg-orange-500' : 'bg-zinc-700'}`}
    >
      <span
        className={`absolute top-0.5 size-3 rounded-full bg-white transition-[left] duration-150 motion-reduce:transition-none ${on ? 'left-[1.125rem]' : 'left-0.5'}`}
      />
    </span>
  );
}
