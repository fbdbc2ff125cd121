import type { ReactNode } from 'react';

import { DrawnText } from './DrawnText';
import { ReplacedText } from './ReplacedText';

interface StatTileProps {
  symbol: ReactNode;
  label: string;
  value: string;
}

/**
 * One counter of the status panel: a symbol over its label and value. A group named by the label, and blocks
 * rather than flex items inside it: WebKitGTK leaves text in flex boxes out of what screen readers get. The
 * label drawn in capitals is only drawn: the group's name says it already.
 */
export function StatTile({ symbol, label, value }: StatTileProps) {
  return (
    <div role="group" aria-label={label} className="rounded-xl border border-white/5 bg-zinc-900/50 p-2 text-center">
      <span className="mb-1 flex items-center justify-center" aria-hidden>
        {symbol}
      </span>
      <DrawnText text={label} className="block text-[10px] font-bold text-zinc-600 uppercase" />
      <p className="text-sm font-bold tracking-tighter"><ReplacedText text={value} /></p>
    </div>
  );
}
