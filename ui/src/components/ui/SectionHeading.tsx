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
    // A long title in a long language puts what sits at the end of the row under it rather than out of view.
    <div className="flex flex-wrap items-center justify-between gap-x-4 gap-y-3">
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
