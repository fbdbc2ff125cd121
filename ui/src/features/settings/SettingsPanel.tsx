import { t } from '@lingui/core/macro';
import { ChevronLeft } from 'lucide-react';
import { useReducedMotion } from 'motion/react';
import * as motion from 'motion/react-m';
import type { Dispatch, SetStateAction } from 'react';

import { Button } from '../../components/ui/Button';
import { Caps } from '../../components/ui/Caps';
import { invokeCommand } from '../../lib/invoke';
import { riseIn } from '../../lib/motion';
import type { SeenApp } from '../../lib/presence';
import type { IgnoredApp, RepeatLimit, SettingsProblem } from '../../lib/settings';
import type { SoundEntry } from '../../lib/sounds';
import type { WorkingHours } from '../../lib/workingHours';
import { DesktopSection } from './DesktopSection';
import { IdleDetectionSection } from './IdleDetectionSection';
import { SettingsProblemNotice } from './SettingsProblemNotice';
import { SoundGallery } from './SoundGallery';
import { WorkingHoursSection } from './WorkingHoursSection';

export interface SettingsPanelProps {
  onBack: () => void;
  idleThreshold: number;
  setIdleThreshold: (seconds: number) => void;
  isRepeatEnabled: boolean;
  setIsRepeatEnabled: (enabled: boolean) => void;
  repeatLimit: RepeatLimit;
  setRepeatLimit: (limit: RepeatLimit) => void;
  workingHours: WorkingHours;
  setWorkingHours: (hours: WorkingHours) => void;
  activeSoundId: string;
  setActiveSoundId: (id: string) => void;
  sounds: readonly SoundEntry[];
  setSounds: Dispatch<SetStateAction<readonly SoundEntry[]>>;
  quietWhileFullScreen: boolean;
  setQuietWhileFullScreen: (quiet: boolean) => void;
  quietWhileLocked: boolean;
  setQuietWhileLocked: (quiet: boolean) => void;
  quietDuringCalls: boolean;
  setQuietDuringCalls: (quiet: boolean) => void;
  quietWhileDoNotDisturb: boolean;
  setQuietWhileDoNotDisturb: (quiet: boolean) => void;
  ignoredApps: readonly IgnoredApp[];
  setIgnoredApps: (apps: readonly IgnoredApp[]) => void;
  seenApps: readonly SeenApp[];
  volume: number;
  setVolume: (volume: number) => void;
  gentleStart: boolean;
  setGentleStart: (gentle: boolean) => void;
  notifyWithAlarm: boolean;
  setNotifyWithAlarm: (notify: boolean) => void;
  /** Why what the panel shows is not what Hoonk keeps; null when all is kept. */
  problem?: SettingsProblem | null;
  keepHistory: boolean;
  setKeepHistory: (keep: boolean) => void;
}

/** Every choice lands in the caller's state at once (which keeps it); leaving only silences any sound and goes
 * back. */
export function SettingsPanel({ onBack, problem = null, ...choices }: SettingsPanelProps) {
  const isMotionReduced = useReducedMotion() ?? false;
  async function closeSettings() {
    try {
      await invokeCommand('stop_sound');
    } catch (error) {
      // Without an audio worker nothing can be playing; the user must still be able to leave.
      console.error('Failed to stop sound:', error);
    }
    onBack();
  }

  return (
    <motion.div
      {...riseIn(20, isMotionReduced)}
      className="glass-panel flex h-full w-full flex-col gap-10 overflow-y-auto rounded-[2rem] p-8 text-zinc-100 selection:bg-indigo-500/30"
    >
      <header className="flex shrink-0 items-center justify-between gap-4">
        <div className="min-w-0">
          <h1 tabIndex={-1} className="gradient-text text-4xl leading-[1.2] font-black tracking-tight break-words hyphens-auto outline-none">
            {t`Settings`}
          </h1>
          <p className="mt-1 text-xs font-medium tracking-[0.2em] text-zinc-500">
            <Caps text={t`Configure your experience`} />
          </p>
        </div>
        <Button variant="framed" className="shrink-0" aria-label={t`Back`} onClick={() => void closeSettings()}>
          <ChevronLeft size={20} aria-hidden className="rtl:-scale-x-100" />
        </Button>
      </header>

      {problem && <SettingsProblemNotice problem={problem} />}

      <div className="flex shrink-0 flex-col gap-12">
        <IdleDetectionSection
          idleThreshold={choices.idleThreshold}
          setIdleThreshold={choices.setIdleThreshold}
          isRepeatEnabled={choices.isRepeatEnabled}
          setIsRepeatEnabled={choices.setIsRepeatEnabled}
          repeatLimit={choices.repeatLimit}
          setRepeatLimit={choices.setRepeatLimit}
        />
        <SoundGallery
          activeSoundId={choices.activeSoundId}
          setActiveSoundId={choices.setActiveSoundId}
          sounds={choices.sounds}
          setSounds={choices.setSounds}
          volume={choices.volume}
          setVolume={choices.setVolume}
          gentleStart={choices.gentleStart}
          setGentleStart={choices.setGentleStart}
          notifyWithAlarm={choices.notifyWithAlarm}
          setNotifyWithAlarm={choices.setNotifyWithAlarm}
        />
        <WorkingHoursSection workingHours={choices.workingHours} setWorkingHours={choices.setWorkingHours} />
        <DesktopSection
          quietWhileFullScreen={choices.quietWhileFullScreen}
          setQuietWhileFullScreen={choices.setQuietWhileFullScreen}
          quietWhileLocked={choices.quietWhileLocked}
          setQuietWhileLocked={choices.setQuietWhileLocked}
          quietDuringCalls={choices.quietDuringCalls}
          setQuietDuringCalls={choices.setQuietDuringCalls}
          quietWhileDoNotDisturb={choices.quietWhileDoNotDisturb}
          setQuietWhileDoNotDisturb={choices.setQuietWhileDoNotDisturb}
          ignoredApps={choices.ignoredApps}
          setIgnoredApps={choices.setIgnoredApps}
          seenApps={choices.seenApps}
          keepHistory={choices.keepHistory}
          setKeepHistory={choices.setKeepHistory}
        />
      </div>

      <footer className="mt-auto flex shrink-0 justify-center border-t border-zinc-900/50 pt-8">
        <Button variant="light" className="w-full max-w-xs" onClick={() => void closeSettings()}>
          {t`Save Changes`}
        </Button>
      </footer>
    </motion.div>
  );
}
