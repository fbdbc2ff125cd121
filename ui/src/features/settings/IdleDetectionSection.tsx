import { BellRing } from 'lucide-react';
import { useRef, useState } from 'react';

import { SectionHeading } from '../../components/ui/SectionHeading';
import { Switch } from '../../components/ui/Switch';
import { useGlide } from '../../components/ui/useGlide';
import { THRESHOLD_PRESETS, parseCustomSeconds } from '../../lib/threshold';

interface IdleDetectionSectionProps {
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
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

// Spin buttons would take the room of the narrow field's own text.
const withoutSpinButtons =
  '[appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none';

export function IdleDetectionSection(props: IdleDetectionSectionProps) {
  const { idleThreshold, setIdleThreshold, isRepeatEnabled, setIsRepeatEnabled } = props;
  const [presetButtons] = useState(() => new Map<number, HTMLButtonElement>());
  const highlight = useRef<HTMLSpanElement>(null);
  const selectedPreset = THRESHOLD_PRESETS.find((preset) => preset.seconds === idleThreshold)?.seconds;
  useGlide(selectedPreset, presetButtons, highlight);

  return (
    <section className="flex flex-col gap-6">
      <SectionHeading
        icon={<BellRing size={18} />}
        title="Idle Detection"
        subtitle="Wait time before triggering the sound"
      >
        <button
          type="button"
          role="switch"
          aria-checked={isRepeatEnabled}
          className={`flex shrink-0 cursor-pointer items-center gap-2 rounded-full border px-3 py-1.5 transition-colors ${repeatPillLooks[isRepeatEnabled ? 'on' : 'off']}`}
          onClick={() => setIsRepeatEnabled(!isRepeatEnabled)}
        >
          <span className="text-[10px] font-black tracking-widest uppercase">Repeats</span>
          <Switch on={isRepeatEnabled} />
        </button>
      </SectionHeading>

      <div className="flex flex-wrap gap-2">
        {THRESHOLD_PRESETS.map(({ label, seconds }) => {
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
              className={`relative cursor-pointer rounded-2xl px-4 py-3 text-sm font-bold transition ${presetLooks[selected ? 'selected' : 'other']}`}
              onClick={() => setIdleThreshold(seconds)}
            >
              {selected && (
                <span
                  ref={highlight}
                  aria-hidden
                  className="pointer-events-none absolute -inset-px z-10 rounded-2xl bg-white/10"
                />
              )}
              <span className="relative">{label}</span>
            </button>
          );
        })}
        <label className="flex items-center gap-1 rounded-2xl border border-zinc-800/50 bg-zinc-900/50 px-3 py-1 transition-colors focus-within:border-orange-500/50">
          <input
            type="number"
            aria-label="Custom seconds"
            placeholder="Custom"
            // A saved threshold that is no preset shows here when the panel opens.
            defaultValue={selectedPreset === undefined ? idleThreshold : undefined}
            className={`w-16 bg-transparent text-sm font-bold text-zinc-200 outline-none ${withoutSpinButtons}`}
            onChange={(event) => {
              const seconds = parseCustomSeconds(event.currentTarget.value);
              if (seconds !== null) setIdleThreshold(seconds);
            }}
          />
          <span className="text-[10px] font-black text-zinc-600">SEC</span>
        </label>
      </div>
    </section>
  );
}
