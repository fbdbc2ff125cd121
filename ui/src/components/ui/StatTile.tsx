import type { ReactNode } from 'react';

interface StatTileProps {
  symbol: ReactNode;
  label: string;
  value: ReactNode;
}

/** One counter of the status panel: a symbol over its label and value. */
export function StatTile({ symbol, label, value }: StatTileProps) {
  return (
    <div className="flex flex-col items-center rounded-xl border border-white/5 bg-zinc-900/50 p-2">
      <span className="mb-1 flex items-center" aria-hidden>
        {symbol}
      </span>
      <span className="text-[10px] font-bold text-zinc-600 uppercase">{label}</span>
      <span className="text-sm font-bold tracking-tighter">{value}</span>
    </div>
  );
}
