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
    // The title's side gives way (its words wrap) so that what sits at the end of the row stays in view. It is
    // as narrow as its longest word and grows into the rest of the row: where even its longest word finds no
    // room beside the end's control, the control moves to a line of its own, at the end.
    <div className="flex flex-wrap items-center justify-between gap-2">
      <div className="flex w-min min-w-0 grow items-center gap-3">
        <span className="rounded-xl bg-orange-500/10 p-2 text-orange-400" aria-hidden>
          {icon}
        </span>
        <div>
          <h2 className="text-sm font-bold break-words text-zinc-200">{title}</h2>
          <p className="text-[11px] text-zinc-500">{subtitle}</p>
        </div>
      </div>
      {children && <div className="ms-auto">{children}</div>}
    </div>
  );
}
