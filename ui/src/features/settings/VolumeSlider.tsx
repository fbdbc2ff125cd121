import { t } from '@lingui/core/macro';
import { Volume, Volume1, Volume2, VolumeX } from 'lucide-react';
import { type CSSProperties, useId } from 'react';

import { formatPercent } from '../../lib/format';
import { clampVolume } from '../../lib/settings';
import { MAX_VOLUME, MIN_VOLUME } from '../../lib/settingRules';

interface VolumeSliderProps {
  /** 0–100 %. */
  volume: number;
  setVolume: (volume: number) => void;
}

/** The arrow keys move the slider by one step; a pointer drags in the same steps. */
export const VOLUME_STEP = 5;

function VolumeIcon({ volume }: { volume: number }) {
  const Icon = volume === 0 ? VolumeX : volume < 34 ? Volume : volume < 67 ? Volume1 : Volume2;
  return <Icon size={16} className="shrink-0 text-zinc-500" aria-hidden />;
}

/** How loud every alarm and preview plays. The slider is a native range input, so every browser's keyboard
 * and assistive tools work with it; it announces its value as "Volume 40 %". */
export function VolumeSlider({ volume, setVolume }: VolumeSliderProps) {
  const id = useId();
  const percent = formatPercent(volume);
  const fill = { '--fill': `${volume}%` } as CSSProperties;
  return (
    <div className="flex flex-col gap-3 rounded-2xl border border-zinc-800/50 bg-zinc-900/50 px-4 py-3">
      <div className="flex items-center justify-between">
        <label htmlFor={id} className="text-sm font-bold text-zinc-200">
          {t`Volume`}
        </label>
        <span aria-hidden className="font-mono text-xs font-bold text-zinc-400 tabular-nums">
          {percent}
        </span>
      </div>
      <div className="flex items-center gap-3">
        <VolumeIcon volume={volume} />
        <input
          id={id}
          type="range"
          min={MIN_VOLUME}
          max={MAX_VOLUME}
          step={VOLUME_STEP}
          value={volume}
          aria-valuetext={t({ message: `Volume ${percent}`, comment: 'read by screen readers as the slider moves' })}
          style={fill}
          className="range-track w-full rounded-full focus-visible:outline-2 focus-visible:outline-offset-4 focus-visible:outline-orange-400"
          onChange={(event) => setVolume(clampVolume(event.currentTarget.valueAsNumber))}
        />
      </div>
    </div>
  );
}
