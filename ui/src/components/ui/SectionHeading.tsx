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
    <div className="flex items-center justify-between">
      <div className="flex items-center gap-3">
        <span className="rounded-xl bg-orange-500/10 p-2 text-orange-400" aria-hidden>
          {icon}
        </span>
        <div>
          <h2 className="text-sm font-bold text-zinc-200">{title}</h2>
          <p className="text-[11px] text-zinc-500">{subtitle}</p>
        </div>
      </div>
      {children}
    </div>
  );
}
