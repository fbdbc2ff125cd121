import { useId } from 'react';

import { Switch } from './Switch';

interface SwitchRowProps {
  /** The switch's accessible name, shown as the row's title. */
  label: string;
  description: string;
  on: boolean;
  onToggle: () => void;
  disabled?: boolean;
}

const rowLooks = {
  on: 'border-orange-500/30 bg-orange-500/5',
  off: 'border-zinc-800/50 bg-zinc-900/50 hover:bg-zinc-800/60',
} as const;

/** A whole row that turns one thing on or off, named by its title and described by the line below it. */
export function SwitchRow({ label, description, on, onToggle, disabled = false }: SwitchRowProps) {
  const id = useId();
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-labelledby={`${id}-label`}
      aria-describedby={`${id}-description`}
      disabled={disabled}
      className={`flex w-full cursor-pointer items-center justify-between gap-4 rounded-2xl border px-4 py-3 text-left transition-colors disabled:cursor-default disabled:opacity-60 ${rowLooks[on ? 'on' : 'off']}`}
      onClick={onToggle}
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
