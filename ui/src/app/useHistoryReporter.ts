import { useEffect, useState } from 'react';

import { type HistoryStatus, historyStatusFrom, loadHistoryStatus, recordHistory } from '../lib/history';
import { listenToBackend } from '../lib/invoke';
import { HistoryReporter } from './historyReporter';
import type { IdleMonitorStore } from './idleMonitorStore';

/** Where the page hears that it is going away. */
type PageEvents = Pick<Window, 'addEventListener' | 'removeEventListener'>;

/**
 * Reports what the monitor counts to the back end's history for as long as the page lives, and sends what is
 * pending when the page goes away (quit, reload). Returns the reporter, which the history view asks for what
 * it holds.
 */
export function useHistoryReporter(
  monitor: IdleMonitorStore,
  keepHistory: boolean,
  page: PageEvents = window,
): HistoryReporter {
  const [reporter] = useState(() => new HistoryReporter({ send: recordHistory }));

  useEffect(() => monitor.listen((event) => reporter.handle(event)), [monitor, reporter]);

  useEffect(() => {
    reporter.setKeeping(keepHistory);
  }, [reporter, keepHistory]);

  // The back end asks for what is pending before it ends (Quit, a signal): pagehide does not come then.
  useEffect(() => listenToBackend('flush-history', () => void reporter.sendLast()), [reporter]);

  useEffect(() => {
    const onPageHide = () => void reporter.sendOnExit();
    page.addEventListener('pagehide', onPageHide);
    return () => page.removeEventListener('pagehide', onPageHide);
  }, [reporter, page]);

  return reporter;
}

/** The history's state, and whether it was just kept again after a time it was not. */
export interface HistoryNotice extends HistoryStatus {
  again: boolean;
}

/**
 * Whether the back end keeps the history, and why not: asked once, then told by the back end's
 * `history-status` message at each change. When it is kept again, what the reporter holds goes out at once.
 * Null until the first word.
 */
// The same word again renders nothing: a word heard while the window is hidden must not wake the page.
function same(now: HistoryNotice | null, next: HistoryStatus, again: boolean): boolean {
  return now !== null && now.kept === next.kept && now.reason === next.reason && now.again === again;
}

export function useHistoryStatus(reporter: Pick<HistoryReporter, 'retryNow'>): HistoryNotice | null {
  const [status, setStatus] = useState<HistoryNotice | null>(null);

  useEffect(() => {
    let isLive = true;
    // A message may come before the answer to the question; the message is the newer word.
    let heard = false;
    let last: HistoryStatus | null = null;
    const stop = listenToBackend('history-status', (payload) => {
      const next = historyStatusFrom(payload);
      if (!next) return;
      const again = next.kept && last !== null && !last.kept;
      if (again) void reporter.retryNow();
      heard = true;
      last = next;
      setStatus((now) => same(now, next, again) ? now : { ...next, again });
    });
    loadHistoryStatus().then(
      (first) => {
        if (!isLive || heard || !first) return;
        last = first;
        setStatus((now) => same(now, first, false) ? now : { ...first, again: false });
      },
      (error: unknown) => console.error('Failed to read the history status:', error),
    );
    return () => {
      isLive = false;
      stop();
    };
  }, [reporter]);

  return status;
}
