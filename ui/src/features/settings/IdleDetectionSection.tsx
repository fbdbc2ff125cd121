import { plural, t } from '@lingui/core/macro';
import { BellRing } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';

import { DrawnText } from '../../components/ui/DrawnText';
import { SectionHeading } from '../../components/ui/SectionHeading';
import { Switch } from '../../components/ui/Switch';
import { useGlide } from '../../components/ui/useGlide';
import { REPEAT_LIMITS, type RepeatLimit } from '../../lib/settings';
import { THRESHOLD_PRESETS, readCustomSeconds, thresholdLabel, thresholdMessage, thresholdName } from '../../lib/threshold';

interface IdleDetectionSectionProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
  repeatLimit: RepeatLimit;
  setRepeatLimit: (limit: RepeatLimit) => void;
}

const repeatPillLooks = {
  on: 'border-orange-500/40 bg-orange-500/20 text-orange-400',
  off: 'border-zinc-800 bg-zinc-900 text-zinc-600',
} as const;

const presetLooks = {
  // The transparent border keeps every preset the same size, so the row does not shift on a click.
  selected: 'border border-transparent bg-orange-600 text-white shadow-xl shadow-orange-600/20',
  other: 'border border-zinc-800/50 bg-zinc-900/50 text-zinc-500 hover:bg-zinc-800 hover:text-zinc-300',
} as const;

/** A pause in typing this long commits the custom field, as Enter and leaving the field do. */
export const CUSTOM_COMMIT_PAUSE_MS = 800;

const customBoxLooks = {
  valid: 'border-zinc-800/50 focus-within:border-orange-500/50',
  refused: 'border-red-500/50',
} as const;


export function IdleDetectionSection(props: IdleDetectionSectionProps) {
  const { idleThreshold, setIdleThreshold, isRepeatEnabled, setIsRepeatEnabled, repeatLimit, setRepeatLimit } = props;
  const [presetButtons] = useState(() => new Map<number, HTMLButtonElement>());
  const highlight = useRef<HTMLSpanElement>(null);
  const selectedPreset = THRESHOLD_PRESETS.find((seconds) => seconds === idleThreshold);
  useGlide(selectedPreset, presetButtons, highlight);

  // The custom field keeps its own text; a saved threshold that is no preset shows there when the panel opens.
  const [customText, setCustomText] = useState(() => (selectedPreset === undefined ? String(idleThreshold) : ''));
  const [refusal, setRefusal] = useState<string | null>(null);
  const repeatsName = t({ message: 'Repeats', comment: 'a switch: the alarm sounds again while you stay away' });
  const placeholder = t({ message: 'Custom', comment: 'placeholder of a field for a wait in seconds' });
  const refusalId = useId();
  // A message below the field may start under the window's bottom edge: the panel scrolls just enough to show it.
  const refusalText = useRef<HTMLParagraphElement>(null);
  const hasRefusal = refusal !== null;
  useEffect(() => {
    if (hasRefusal) refusalText.current?.scrollIntoView?.({ block: 'nearest' });
  }, [hasRefusal]);
  const pendingCommit = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  function cancelPendingCommit() {
    clearTimeout(pendingCommit.current);
    pendingCommit.current = undefined;
  }

  // The typed value becomes the threshold only once committed, so typing 120 saves 120, not 1, 12 and 120.
  // Anything but a whole number of seconds in range is refused with why, and the threshold stays as it is.
  function commitCustom(text: string) {
    cancelPendingCommit();
    const reading = readCustomSeconds(text);
    setRefusal(reading.ok ? null : thresholdMessage(reading.problem));
    if (reading.ok) setIdleThreshold(reading.seconds);
  }

  // A value still waiting for its pause is committed when the panel closes.
  const commitOnClose = useRef<() => void>(() => {});
  commitOnClose.current = () => {
    if (pendingCommit.current !== undefined) commitCustom(customText);
  };
  useEffect(() => () => commitOnClose.current(), []);

  function choosePreset(seconds: number) {
    cancelPendingCommit();
    setCustomText(String(seconds));
    setRefusal(null);
    setIdleThreshold(seconds);
  }

  return (
    <section className="flex flex-col gap-6">
      <SectionHeading
        icon={<BellRing size={18} />}
        title={t`Idle Detection`}
        subtitle={t`Wait time before triggering the sound`}
      >
        <button
          type="button"
          role="switch"
          aria-checked={isRepeatEnabled}
          // Named apart from its capitals, which a screen reader would spell out.
          aria-label={repeatsName}
          className={`flex shrink-0 cursor-pointer items-center gap-2 rounded-full border px-3 py-1.5 transition-colors ${repeatPillLooks[isRepeatEnabled ? 'on' : 'off']}`}
          onClick={() => setIsRepeatEnabled(!isRepeatEnabled)}
        >
          <span className="text-[10px] font-black tracking-widest uppercase">{repeatsName}</span>
          <Switch on={isRepeatEnabled} />
        </button>
      </SectionHeading>

      <div role="group" aria-label={t`Wait time before triggering the sound`} className="flex flex-wrap gap-2">
        {THRESHOLD_PRESETS.map((seconds) => {
          const selected = seconds === idleThreshold;
          return (
            <button
              key={seconds}
              ref={(button) => {
                if (button) presetButtons.set(seconds, button);
                else presetButtons.delete(seconds);
              }}
              type="button"
              aria-pressed={selected}
              aria-label={thresholdName(seconds)}
              className={`relative cursor-pointer rounded-2xl px-4 py-3 text-sm font-bold transition ${presetLooks[selected ? 'selected' : 'other']}`}
              onClick={() => choosePreset(seconds)}
            >
              {selected && (
                <span
                  ref={highlight}
                  aria-hidden
                  className="pointer-events-none absolute -inset-px z-10 rounded-2xl bg-white/10"
                />
              )}
              <span aria-hidden className="relative">
                {thresholdLabel(seconds)}
              </span>
            </button>
          );
        })}
        <label
          // The field draws no ring of its own: the box around it takes the page's focus ring.
          className={`flex items-center gap-1 rounded-2xl border bg-zinc-900/50 px-3 py-1 transition-colors focus-within:outline-2 focus-within:outline-offset-2 focus-within:outline-white ${customBoxLooks[refusal ? 'refused' : 'valid']}`}
        >
          <input
            // Text, not a number field: a number field hides what was typed when it is not a number, and the
            // message must answer for exactly what is in the field.
            type="text"
            inputMode="numeric"
            aria-label={t`Custom seconds`}
            aria-invalid={refusal !== null}
            aria-describedby={refusal ? refusalId : undefined}
            placeholder={placeholder}
            // Room for the placeholder in any language, and for eight digits in any case.
            style={{ width: `max(8.5ch, ${placeholder.length + 1}ch)` }}
            value={customText}
            className={`bg-transparent text-sm font-bold text-zinc-200 tabular-nums outline-none`}
            onChange={(event) => {
              const text = event.currentTarget.value;
              setCustomText(text);
              // A message on show answers for the new text at once, never for what was typed before.
              if (refusal !== null) {
                const reading = readCustomSeconds(text);
                setRefusal(reading.ok ? null : thresholdMessage(reading.problem));
              }
              cancelPendingCommit();
              pendingCommit.current = setTimeout(() => commitCustom(text), CUSTOM_COMMIT_PAUSE_MS);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') commitCustom(event.currentTarget.value);
            }}
            onBlur={(event) => {
              if (pendingCommit.current !== undefined) commitCustom(event.currentTarget.value);
            }}
          />
          <DrawnText
            text={t({ message: 'SEC', comment: 'short for seconds, after the custom wait field' })}
            className="text-[10px] font-black text-zinc-600"
          />
        </label>
      </div>
      {refusal && (
        <p ref={refusalText} id={refusalId} role="alert" className="-mt-3 px-1 text-[11px] font-medium break-words text-red-400">
          {refusal}
        </p>
      )}
      {isRepeatEnabled && (
        <label className="flex flex-wrap items-center justify-between gap-x-3 gap-y-1 px-1 text-xs font-medium text-zinc-400">
          <span className="min-w-0">{t`Stop repeating`}</span>
          <select
            className="max-w-full cursor-pointer rounded-lg border border-zinc-800 bg-zinc-900 px-2 py-1.5 text-xs text-zinc-200"
            value={repeatLimit}
            onChange={(event) => setRepeatLimit(Number(event.target.value) as RepeatLimit)}
          >
            {REPEAT_LIMITS.map((limit) => (
              <option key={limit} value={limit}>
                {limit === 0 ? t`Never` : plural(limit, { one: 'After # alarm', other: 'After # alarms' })}
              </option>
            ))}
          </select>
        </label>
      )}
    </section>
  );
}
