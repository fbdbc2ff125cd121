import type { ReactNode } from 'react';

interface SectionHeadingProps {
  icon: ReactNode;
  title: string;
  subtitle: string;
  /** Shown at the right end of the row. */
  children?: ReactNode;
}

export function SectionHeading({ icon, title, subtitle, children }: SectionHeadingProps) {
  return (
    // The title's side gives way (its words wrap) so that what sits at the end of the row stays in view.
    <div className="flex items-center justify-between gap-2">
      <div className="flex min-w-0 items-center gap-3">
        <span className="rounded-xl bg-orange-500/10 p-2 text-orange-400" aria-hidden>
          {icon}
        </span>
        <div>
          <h2 className="text-sm font-bold break-words text-zinc-200">{title}</h2>
          <p className="text-[11px] text-zinc-500">{subtitle}</p>
        </div>
      </div>
      {children}
    </div>
  );
}
