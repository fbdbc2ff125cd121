import type { ComponentProps } from 'react';

/** The solid buttons of the page; layout (width, padding) comes from the caller. */
export const buttonVariants = {
  /** "Listen Sound" */
  accent:
    'rounded-[1.25rem] bg-orange-600 py-4 text-sm font-black text-white shadow-xl shadow-orange-600/20 hover:bg-orange-500 motion-safe:active:scale-[0.98]',
  /** "Save Changes" */
  light:
    'rounded-[1.25rem] bg-white py-4 text-sm font-black text-black shadow-2xl shadow-orange-500/10 hover:bg-orange-50 motion-safe:active:scale-95',
  /** an icon in a framed box, as the settings back button */
  framed:
    'rounded-2xl border border-zinc-800/50 bg-zinc-900/50 p-3 text-zinc-400 hover:bg-zinc-800 hover:text-white motion-safe:active:scale-95',
} as const;

export type ButtonVariant = keyof typeof buttonVariants;

interface ButtonProps extends ComponentProps<'button'> {
  variant: ButtonVariant;
}

export function Button({ variant, className = '', type = 'button', ...props }: ButtonProps) {
  return (
    <button
      type={type}
      className={`cursor-pointer transition ${buttonVariants[variant]} ${className}`}
      {...props}
    />
  );
}
