import { t } from '@lingui/core/macro';
import { CircleCheckBig, Pause, Play, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';

import { Caps } from '../../components/ui/Caps';
import { DrawnText } from '../../components/ui/DrawnText';
import { StatusDot } from '../../components/ui/StatusDot';
import { type SoundEntry, soundTexts } from '../../lib/sounds';

interface SoundRowProps {
  sound: SoundEntry;
  isActive: boolean;
  isPreviewing: boolean;
  canDelete: boolean;
  onTogglePreview: () => void;
  onSetActive: () => void;
  onDelete: () => void;
  /** Receives the row's preview button, the place the focus goes back to in this row. */
  previewRef: (button: HTMLButtonElement | null) => void;
}

const rowLooks = {
  active: 'border-orange-500/40 bg-orange-500/10 shadow-lg shadow-orange-500/10',
  other: 'border-zinc-900/50 bg-zinc-900/40 hover:border-zinc-800 hover:bg-zinc-900/60',
} as const;

const previewButtonLooks = {
  active: 'bg-orange-500 text-white shadow-orange-500/20',
  other: 'bg-zinc-800 text-zinc-400 shadow-black/20 hover:bg-zinc-700',
} as const;

const nameLooks = {
  active: 'text-base text-white',
  other: 'text-sm text-zinc-300',
} as const;

const toolButton = 'peer cursor-pointer rounded-full p-2.5 text-zinc-600 transition-colors';
// Shown over the button's end while the pointer rests on it or the keyboard focus is on it.
const hintLook =
  'pointer-events-none absolute end-0 bottom-full z-10 mb-1 rounded-md border border-zinc-700 bg-zinc-900 px-2 py-1 text-[10px] font-semibold whitespace-nowrap text-zinc-200 opacity-0 shadow-lg transition-opacity peer-hover:opacity-100 peer-hover:delay-500 peer-focus-visible:opacity-100';

interface ToolButtonProps {
  /** The short hint a sighted user gets on hover and focus ("Delete"). */
  hint: string;
  /** What a screen reader says, the sound included ("Delete ding.wav"). */
  name: string;
  className: string;
  onClick: () => void;
  children: ReactNode;
}

/**
 * An icon button of a row with its hint drawn by the page, not a `title`: a title's tooltip is a window of the
 * desktop's that outlives the view it came from, and screen readers read it again after the name.
 */
function ToolButton({ hint, name, className, onClick, children }: ToolButtonProps) {
  return (
    <span className="relative">
      <button type="button" aria-label={name} className={`${toolButton} ${className}`} onClick={onClick}>
        {children}
      </button>
      <DrawnText text={hint} className={hintLook} />
    </span>
  );
}

export function SoundRow(props: SoundRowProps) {
  const { sound, isActive, isPreviewing, canDelete, onTogglePreview, onSetActive, onDelete, previewRef } = props;
  const look = isActive ? 'active' : 'other';
  const PreviewIcon = isPreviewing ? Pause : Play;
  const { name, desc } = soundTexts(sound);

  return (
    <li
      aria-label={name}
      className={`group flex items-center justify-between rounded-3xl border p-4 transition-all duration-500 ${rowLooks[look]}`}
    >
      <div className="flex min-w-0 items-center gap-3">
        <button
          ref={previewRef}
          type="button"
          aria-label={isPreviewing ? t`Stop ${name}` : t`Play ${name}`}
          className={`shrink-0 cursor-pointer rounded-2xl p-4 shadow-lg transition motion-safe:active:scale-90 ${previewButtonLooks[look]}`}
          onClick={onTogglePreview}
        >
          <PreviewIcon size={18} fill="currentColor" aria-hidden />
        </button>
        <div className="min-w-0">
          <p className={`font-bold break-words ${nameLooks[look]}`}>{name}</p>
          <p className="text-[10px] font-medium tracking-wider break-words text-zinc-500">
            <Caps text={desc} />
          </p>
        </div>
      </div>

      {isActive ? (
        <span className="flex shrink-0 items-center gap-1.5 rounded-full border border-orange-500/30 bg-orange-500/20 px-2.5 py-1">
          <StatusDot variant="active" />
          <span className="text-[9px] font-black tracking-widest text-orange-400">
            <Caps text={t({ message: 'Active', comment: 'marks the sound the alarm plays' })} />
          </span>
        </span>
      ) : (
        // Shown while the pointer is over the row or the keyboard focus is anywhere in it.
        <div className="flex shrink-0 items-center opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
          <ToolButton
            hint={t`Set as default`}
            name={t`Set ${name} as default`}
            className="hover:text-emerald-400 focus-visible:text-emerald-400"
            onClick={onSetActive}
          >
            <CircleCheckBig size={18} aria-hidden />
          </ToolButton>
          {canDelete && (
            <ToolButton
              hint={t`Delete`}
              name={t`Delete ${name}`}
              className="hover:text-red-400 focus-visible:text-red-400"
              onClick={onDelete}
            >
              <Trash2 size={18} aria-hidden />
            </ToolButton>
          )}
        </div>
      )}
    </li>
  );
}
