import { t } from '@lingui/core/macro';
import { useId, useState } from 'react';

import { formatTimeValue, parseTimeValue } from '../../lib/timeOfDay';

interface TimeFieldProps {
  /** "HH:MM", 24-hour. */
  value: string;
  onChange: (value: string) => void;
  label: string;
}

/**
 * A time of day typed as text on the language's clock (24-hour under the C locale), read when the field is
 * left or Enter is pressed. A browser's own time field rolls a typed 13 over into 12 in a 12-hour field and
 * leaves one half of it (its day period) without a name for screen readers; this one refuses what it cannot
 * read, with why, and keeps the time it had.
 */
export function TimeField({ value, onChange, label }: TimeFieldProps) {
  const shown = formatTimeValue(value);
  // What is being typed, until it is read; null while the field shows the kept time.
  const [draft, setDraft] = useState<string | null>(null);
  const [refused, setRefused] = useState(false);
  const messageId = useId();

  function commit(text: string) {
    const time = parseTimeValue(text);
    if (time === null) {
      setRefused(true);
      return;
    }
    setRefused(false);
    setDraft(null);
    if (time !== value) onChange(time);
  }

  return (
    <span className="flex min-w-0 flex-1 flex-col">
      <input
        type="text"
        autoComplete="off"
        spellCheck={false}
        dir="auto"
        aria-label={label}
        aria-invalid={refused}
        aria-describedby={refused ? messageId : undefined}
        className={`w-full min-w-0 rounded-lg border bg-zinc-900 px-1.5 py-1 text-xs text-zinc-200 tabular-nums ${refused ? 'border-red-500/70' : 'border-zinc-800'}`}
        value={draft ?? shown}
        onChange={(event) => setDraft(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit(event.currentTarget.value);
          if (event.key === 'Escape' && draft !== null) {
            setDraft(null);
            setRefused(false);
          }
        }}
        onBlur={(event) => {
          if (draft !== null) commit(event.currentTarget.value);
        }}
      />
      {refused && (
        <span id={messageId} role="alert" className="mt-0.5 text-[10px] leading-snug break-words text-red-400">
          {t({ message: `Not a time: type one such as ${shown}`, comment: 'shown is the time the field keeps, e.g. 09:00 or 9:00 AM' })}
        </span>
      )}
    </span>
  );
}
