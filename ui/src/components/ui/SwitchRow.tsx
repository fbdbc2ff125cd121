import { useId } from 'react';

import { Switch } from './Switch';

interface SwitchRowProps {
  /** The switch's accessible name, shown as the row's title. */
  label: string;
  description: string;
  on: boolean;
  onToggle: () => void;
  /** Cannot be turned now; the row keeps the keyboard focus, and clicks do nothing. */
  disabled?: boolean;
  /** A change is under way: also disabled, and says so to assistive technology. */
  busy?: boolean;
}

const rowLooks = {
  on: 'border-orange-500/30 bg-orange-500/5',
  off: 'border-zinc-800/50 bg-zinc-900/50 hover:bg-zinc-800/60',
} as const;

/** A whole row that turns one thing on or off, named by its title and described by the line below it. */
export function SwitchRow({ label, description, on, onToggle, disabled = false, busy = false }: SwitchRowProps) {
  const id = useId();
  // aria-disabled rather than disabled: a disabled button drops the focus to the page's body.
  const isInert = disabled || busy;
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-labelledby={`${id}-label`}
      aria-describedby={`${id}-description`}
      aria-disabled={isInert || undefined}
      aria-busy={busy || undefined}
      className={`flex w-full cursor-pointer items-center justify-between gap-4 rounded-2xl border px-4 py-3 text-start transition-colors aria-disabled:cursor-default aria-disabled:opacity-60 ${rowLooks[on ? 'on' : 'off']}`}
      onClick={() => {
        if (!isInert) onToggle();
      }}
    >
      <span className="flex flex-col gap-0.5">
        <span id={`${id}-label`} className="text-sm font-bold text-zinc-200">
          {label}
        </span>
        <span id={`${id}-description`} className="text-[11px] text-zinc-500">
          {description}
        </span>
      </span>
      <Switch on={on} />
    </button>
  );
}
