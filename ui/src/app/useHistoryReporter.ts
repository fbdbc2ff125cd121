import { useEffect, useState } from 'react';

import { recordHistory } from '../lib/history';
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
    reporter.setKeeping(keepHistory, Date.now());
  }, [reporter, keepHistory]);

  // The back end asks for what is pending before it ends (Quit, a signal): pagehide does not come then.
  useEffect(() => listenToBackend('flush-history', () => void reporter.sendLast(Date.now())), [reporter]);

  useEffect(() => {
    const onPageHide = () => void reporter.sendOnExit(Date.now());
    page.addEventListener('pagehide', onPageHide);
    return () => page.removeEventListener('pagehide', onPageHide);
  }, [reporter, page]);

  return reporter;
}
