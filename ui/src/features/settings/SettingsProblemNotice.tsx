import { plural, t } from '@lingui/core/macro';
import { TriangleAlert } from 'lucide-react';

import { formatList } from '../../lib/format';
import { type SettingsProblem, settingName } from '../../lib/settings';
import { ruleWords } from '../../lib/settingRules';

// Every setting in words, never by its key in the file.
const nameOf = settingName;

const lead = 'font-bold text-red-300';

function Text({ problem }: { problem: SettingsProblem }) {
  switch (problem.kind) {
    case 'not-loaded': {
      const { reason } = problem;
      return (
        <>
          <strong className={lead}>{t`Changes will not be kept.`}</strong>{' '}
          {t`Your saved settings could not be loaded (${reason}); Hoonk runs on its defaults until it closes.`}
        </>
      );
    }
    case 'not-saved': {
      const { reason, keys } = problem;
      const what = formatList(keys.map(nameOf));
      const count = keys.length;
      return (
        <>
          <strong className={lead}>{t`Not saved:`}</strong>{' '}
          {count === 0
            ? t`your last change — ${reason}. Hoonk uses the new value until it closes.`
            : plural(count, {
                one: `${what} — ${reason}. Hoonk uses the new value until it closes.`,
                other: `${what} — ${reason}. Hoonk uses the new values until it closes.`,
              })}
        </>
      );
    }
    case 'refused':
      return (
        <>
          <strong className={lead}>{t`Not kept.`}</strong>{' '}
          {problem.refused
            .map(({ key, reason }) => {
              const name = nameOf(key);
              // What the setting may hold, in the user's words: the back end's reason is for its console.
              const why = ruleWords(key) ?? (reason || t({ message: 'refused', comment: 'why a setting was not kept, when no reason came' }));
              return t`${name}: ${why}.`;
            })
            .join(' ')}{' '}
          {t`The earlier value stays.`}
        </>
      );
    case 'load-refused':
      return (
        <>
          <strong className={lead}>{t`Not loaded from your saved settings.`}</strong>{' '}
          {problem.refused
            .map(({ key, reason }) => {
              const name = nameOf(key);
              const why = ruleWords(key) ?? (reason || t({ message: 'not usable', comment: 'why a saved setting was not loaded, when no reason came' }));
              return t`${name}: ${why}.`;
            })
            .join(' ')}{' '}
          {plural(problem.refused.length, {
            one: 'Hoonk uses its default instead.',
            other: 'Hoonk uses their defaults instead.',
          })}
        </>
      );
  }
}

/** Says that what the panel shows is not what Hoonk keeps, and why. Stays in view while the panel scrolls. */
export function SettingsProblemNotice({ problem }: { problem: SettingsProblem }) {
  return (
    <p
      role="alert"
      className="sticky top-0 z-20 flex shrink-0 items-start gap-3 rounded-2xl border border-red-500/30 bg-zinc-950 bg-linear-to-r from-red-500/15 rtl:bg-linear-to-l to-red-500/5 px-4 py-3 text-[11px] leading-relaxed text-red-400 shadow-xl shadow-black/40"
    >
      <TriangleAlert size={16} aria-hidden className="mt-0.5 shrink-0" />
      <span>
        <Text problem={problem} />
      </span>
    </p>
  );
}
