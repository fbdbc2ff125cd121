import { t } from '@lingui/core/macro';

import type { HistoryStatus } from '../../lib/history';

/** Why the history is not being kept, in words; `reason` as the back end names it. */
export function notKeptText(reason: string | null): string {
  switch (reason) {
    case 'off':
      return t`“Keep a history” is off in the settings. What was kept before stays here.`;
    case 'disk-full':
      return t`History is not being kept: the disk is full. It starts again by itself once there is room.`;
    case 'read-only':
      return t`History is not being kept: its file cannot be written (read-only). It starts again once it can be.`;
    case 'locked':
      return t`History is not being kept: another program holds its file. It starts again once that program lets go.`;
    case 'cannot-open':
      return t`History is not being kept: its file cannot be opened. Hoonk tries again from time to time.`;
    case 'newer-version':
      return t`History is not being kept: it was written by a newer Hoonk. It is shown here but never changed.`;
    case 'damaged':
      return t`History is not being kept: its file is damaged.`;
    case null:
      return t`History is not being kept: the history cannot be written.`;
    default:
      return t`History is not being kept: ${reason}.`;
  }
}

/** What the page says of the history's state: why it is not kept, that it is kept again, or nothing. */
export function historyStatusText(status: (HistoryStatus & { again?: boolean }) | null | undefined): string | null {
  if (!status) return null;
  if (!status.kept) return notKeptText(status.reason);
  return status.again ? t`The history is being kept again.` : null;
}
