import { TriangleAlert } from 'lucide-react';

import { type SettingsProblem, settingName } from '../../lib/settings';

const nameOf = settingName;

/** "A", "A and B", "A, B and C". */
function listed(names: string[]): string {
  if (names.length < 2) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

function Text({ problem }: { problem: SettingsProblem }) {
  switch (problem.kind) {
    case 'not-loaded':
      return (
        <>
          <strong className="font-bold text-red-300">Changes will not be kept.</strong> Your saved settings could not
          be loaded ({problem.reason}); Hoonk runs on its defaults until it closes.
        </>
      );
    case 'not-saved': {
      const what = problem.keys.length > 0 ? listed(problem.keys.map(nameOf)) : 'your last change';
      const values = problem.keys.length > 1 ? 'values' : 'value';
      return (
        <>
          <strong className="font-bold text-red-300">Not saved:</strong> {what} — {problem.reason}. Hoonk uses the
          new {values} until it closes.
        </>
      );
    }
    case 'refused':
      return (
        <>
          <strong className="font-bold text-red-300">Not kept.</strong>{' '}
          {problem.refused.map(({ key, reason }) => `${nameOf(key)}: ${reason || 'refused'}.`).join(' ')} The earlier
          value stays.
        </>
      );
  }
}

/** Says that what the panel shows is not what Hoonk keeps, and why. Stays in view while the panel scrolls. */
export function SettingsProblemNotice({ problem }: { problem: SettingsProblem }) {
  return (
    <p
      role="alert"
      className="sticky top-0 z-20 flex shrink-0 items-start gap-3 rounded-2xl border border-red-500/30 bg-zinc-950 bg-linear-to-r from-red-500/15 to-red-500/5 px-4 py-3 text-[11px] leading-relaxed text-red-400 shadow-xl shadow-black/40"
    >
      <TriangleAlert size={16} aria-hidden className="mt-0.5 shrink-0" />
      <span>
        <Text problem={problem} />
      </span>
    </p>
  );
}
