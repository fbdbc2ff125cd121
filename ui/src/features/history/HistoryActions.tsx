import { t } from '@lingui/core/macro';
import { Download, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { clearHistory, exportHistory } from '../../lib/history';

type Outcome = { kind: 'done' | 'error'; text: string } | null;

const actionLook =
  'flex flex-1 cursor-pointer items-center justify-center gap-2 rounded-2xl border px-3 py-2.5 text-[11px] font-bold transition-colors aria-disabled:cursor-default aria-disabled:opacity-60';

/**
 * Export to a CSV file through the desktop's save dialog, and clearing everything after a confirmation. While
 * one runs the buttons say they are unavailable (aria-disabled) without leaving the focus nowhere, as a
 * disabled button would; after clearing, the focus comes back to the button that started it.
 */
export function HistoryActions({ onCleared }: { onCleared: () => void }) {
  const [isBusy, setIsBusy] = useState(false);
  const [isConfirming, setIsConfirming] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const clearButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (isConfirming) cancelButton.current?.focus();
  }, [isConfirming]);

  async function exportCsv() {
    if (isBusy) return;
    setIsBusy(true);
    setOutcome(null);
    try {
      const path = await exportHistory();
      // A cancelled dialog says nothing: the user knows they cancelled.
      if (path) setOutcome({ kind: 'done', text: t`Written to ${path}` });
    } catch (error) {
      console.error('Failed to export history:', error);
      const reason = String(error);
      setOutcome({ kind: 'error', text: t`Could not export the history: ${reason}` });
    } finally {
      setIsBusy(false);
    }
  }

  function closeConfirmation() {
    setIsConfirming(false);
    clearButton.current?.focus();
  }

  async function clearAll() {
    if (isBusy) return;
    setIsBusy(true);
    try {
      await clearHistory();
      setOutcome({ kind: 'done', text: t`History cleared` });
      onCleared();
    } catch (error) {
      console.error('Failed to clear history:', error);
      const reason = String(error);
      setOutcome({ kind: 'error', text: t`Could not clear the history: ${reason}` });
    } finally {
      setIsBusy(false);
      // The confirmation and its focused button go away: the focus goes back where the user started.
      closeConfirmation();
    }
  }

  return (
    <section aria-label={t`Your history`} className="flex flex-col gap-3">
      <div className="flex gap-2">
        <button
          type="button"
          aria-disabled={isBusy}
          className={`${actionLook} border-zinc-800/50 bg-zinc-900/50 text-zinc-300 hover:bg-zinc-800 hover:text-white`}
          onClick={() => void exportCsv()}
        >
          <Download size={14} aria-hidden />
          {t`Export CSV`}
        </button>
        <button
          ref={clearButton}
          type="button"
          aria-disabled={isBusy}
          className={`${actionLook} border-red-500/30 bg-red-500/10 text-red-400 hover:bg-red-500/20`}
          onClick={() => {
            if (isBusy) return;
            setOutcome(null);
            setIsConfirming(true);
          }}
        >
          <Trash2 size={14} aria-hidden />
          {t`Clear history`}
        </button>
      </div>
      {isConfirming && (
        <div
          role="alertdialog"
          aria-labelledby="history-clear-title"
          aria-describedby="history-clear-text"
          className="flex flex-col gap-3 rounded-2xl border border-red-500/30 bg-red-500/5 p-4"
          onKeyDown={(event) => {
            if (event.key === 'Escape') closeConfirmation();
          }}
        >
          <h3 id="history-clear-title" className="text-sm font-bold text-zinc-100">
            {t`Clear all history?`}
          </h3>
          <p id="history-clear-text" className="text-[11px] text-zinc-400">
            {t`Every day kept so far is deleted: focus time, nags and time away. This cannot be undone.`}
          </p>
          <div className="flex gap-2">
            <button
              ref={cancelButton}
              type="button"
              aria-disabled={isBusy}
              className={`${actionLook} border-zinc-800/50 bg-zinc-900/50 text-zinc-300 hover:bg-zinc-800 hover:text-white`}
              onClick={() => {
                if (!isBusy) closeConfirmation();
              }}
            >
              {t`Cancel`}
            </button>
            <button
              type="button"
              aria-disabled={isBusy}
              className={`${actionLook} border-red-500 bg-red-500 text-white hover:bg-red-400`}
              onClick={() => void clearAll()}
            >
              {t`Clear all`}
            </button>
          </div>
        </div>
      )}
      {outcome?.kind === 'done' && (
        <p role="status" className="px-1 text-[11px] font-medium break-all text-zinc-400">
          {outcome.text}
        </p>
      )}
      {outcome?.kind === 'error' && (
        <p role="alert" className="px-1 text-[11px] font-medium break-words text-red-400">
          {outcome.text}
        </p>
      )}
    </section>
  );
}
