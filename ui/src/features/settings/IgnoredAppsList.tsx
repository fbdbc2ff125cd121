import { t } from '@lingui/core/macro';
import { X } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';

import type { SeenApp } from '../../lib/presence';
import type { IgnoredApp } from '../../lib/settings';

interface IgnoredAppsListProps {
  ignoredApps: readonly IgnoredApp[];
  setIgnoredApps: (apps: readonly IgnoredApp[]) => void;
  /** Applications seen holding an inhibitor or recording in this run: the ones there is something to overrule. */
  seen: readonly SeenApp[];
}

/** Applications that never keep Hoonk quiet: picked from those seen, each removable. */
export function IgnoredAppsList({ ignoredApps, setIgnoredApps, seen }: IgnoredAppsListProps) {
  const headingId = useId();
  const choices = seen.filter((app) => !ignoredApps.some((ignored) => ignored.id === app.id));
  const [picked, setPicked] = useState('');
  const pickedApp = choices.find((app) => app.id === picked) ?? choices[0];
  const [announcement, setAnnouncement] = useState('');
  const group = useRef<HTMLDivElement>(null);
  // Where the focus goes once the list has changed, when the control that had it is gone: the remove button of
  // an application, else the first of the group's controls found.
  // It waits for the list the change makes (the list comes back from the caller, maybe a render later).
  const focusNext = useRef<{ before: readonly IgnoredApp[]; app: string | undefined; selectors: string[] } | null>(null);
  useEffect(() => {
    const wanted = focusNext.current;
    if (!wanted || wanted.before === ignoredApps) return;
    focusNext.current = null;
    const buttons = [...(group.current?.querySelectorAll<HTMLElement>('[data-app]') ?? [])];
    const target =
      buttons.find((button) => button.dataset.app === wanted.app) ??
      wanted.selectors.map((selector) => group.current?.querySelector<HTMLElement>(selector)).find(Boolean);
    target?.focus();
  });

  function add() {
    if (!pickedApp) return;
    setIgnoredApps([...ignoredApps, { id: pickedApp.id, name: pickedApp.name }]);
    // The picker and its button go with the last application seen: the focus moves to the new row.
    if (choices.length === 1) focusNext.current = { before: ignoredApps, app: pickedApp.id, selectors: ['h3'] };
    const name = pickedApp.name;
    setAnnouncement(t`${name} no longer keeps Hoonk quiet`);
    setPicked('');
  }

  function remove(app: IgnoredApp) {
    // To the row that takes this one's place (the next, else the one before), else to the picker.
    const at = ignoredApps.findIndex((ignored) => ignored.id === app.id);
    const neighbour = ignoredApps[at + 1] ?? ignoredApps[at - 1];
    focusNext.current = { before: ignoredApps, app: neighbour?.id, selectors: ['select', 'h3'] };
    setIgnoredApps(ignoredApps.filter((ignored) => ignored.id !== app.id));
    const name = app.name;
    setAnnouncement(t`${name} keeps Hoonk quiet again`);
  }

  return (
    <div ref={group} role="group" aria-labelledby={headingId} className="flex flex-col gap-2 rounded-2xl border border-zinc-800 bg-zinc-900/40 p-4">
      <h3 id={headingId} tabIndex={-1} className="text-sm font-bold text-zinc-200 outline-none">
        {t`Never quiet for these applications`}
      </h3>
      <p className="text-[11px] leading-snug text-zinc-500">
        {t`An application listed here can keep the screen awake or record without stopping the alarm.`}
      </p>
      {ignoredApps.length > 0 && (
        <ul
          // WebKit reads a list drawn without markers as a plain group unless the role is said.
          role="list"
          className="flex flex-col gap-1"
        >
          {ignoredApps.map((app) => (
            <li key={app.id} className="flex min-w-0 items-center justify-between gap-2 rounded-lg bg-black/30 px-3 py-1.5">
              <span className="truncate text-xs text-zinc-300" title={app.name}>
                {app.name}
              </span>
              <button
                type="button"
                aria-label={t`Remove ${app.name}`}
                data-app={app.id}
                className="shrink-0 cursor-pointer rounded p-1 text-zinc-500 hover:bg-white/10 hover:text-zinc-200"
                onClick={() => remove(app)}
              >
                <X size={14} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      {choices.length > 0 ? (
        <div className="flex items-center gap-2">
          <label className="flex min-w-0 flex-1 flex-col gap-1 text-[11px] text-zinc-500">
            {t`Application seen keeping Hoonk quiet`}
            <select
              className="min-w-0 cursor-pointer rounded-lg border border-zinc-800 bg-zinc-900 px-2 py-1.5 text-xs text-zinc-200"
              value={pickedApp?.id ?? ''}
              onChange={(event) => setPicked(event.target.value)}
            >
              {choices.map((app) => (
                <option key={app.id} value={app.id}>
                  {app.name}
                </option>
              ))}
            </select>
          </label>
          <button
            type="button"
            className="shrink-0 cursor-pointer self-end rounded-lg border border-zinc-700 px-3 py-1.5 text-xs font-semibold text-zinc-200 hover:bg-white/10"
            onClick={add}
          >
            {t`Add`}
          </button>
        </div>
      ) : (
        <p className="text-[11px] text-zinc-500">
          {t`No other application has kept Hoonk quiet since it started.`}
        </p>
      )}
      <p aria-live="polite" className="sr-only">
        {announcement}
      </p>
    </div>
  );
}
