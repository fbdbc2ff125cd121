import { useEffect, useRef, useState } from 'react';

import { SettingsPanel } from '../features/settings/SettingsPanel';
import { StatusPanel } from '../features/status/StatusPanel';
import { invokeCommand } from '../lib/invoke';
import { DEFAULT_SOUNDS, type SoundEntry, findActiveSound } from '../lib/sounds';
import { SplashScreen } from './SplashScreen';
import { useIdleMonitor } from './useIdleMonitor';

export const SPLASH_MS = 1200;

type View = 'tray' | 'settings';

/** Holds every choice and counter of the page; nothing is stored between runs. */
export function AppRoot() {
  const [view, setView] = useState<View>('tray');
  const [isReady, setIsReady] = useState(false);
  const [idleThreshold, setIdleThreshold] = useState(180);
  const [isPaused, setIsPaused] = useState(false);
  const [isRepeatEnabled, setIsRepeatEnabled] = useState(true);
  const [activeSoundId, setActiveSoundId] = useState('default');
  const [sounds, setSounds] = useState<readonly SoundEntry[]>(DEFAULT_SOUNDS);
  const viewArea = useRef<HTMLDivElement>(null);
  const { idleSeconds, nags, focusTime } = useIdleMonitor({
    isPaused,
    idleThreshold,
    isRepeatEnabled,
    activeSoundId,
    sounds,
  });

  useEffect(() => {
    const timer = setTimeout(() => {
      setIsReady(true);
      // The shell creates the window hidden; it appears once the page has something to show.
      void invokeCommand('show_main_window');
    }, SPLASH_MS);
    return () => clearTimeout(timer);
  }, []);

  // A keyboard or screen-reader user lands in the view that just opened, on its heading, instead of on the
  // document's body where the control they used has vanished.
  useEffect(() => {
    viewArea.current?.querySelector<HTMLElement>('h1')?.focus({ preventScroll: true });
  }, [view]);

  if (!isReady) return <SplashScreen />;

  const playActiveSound = () => {
    void invokeCommand('play_sound', { name: findActiveSound(sounds, activeSoundId).file });
  };

  return (
    <div className="h-full min-h-screen w-full overflow-hidden bg-transparent select-none">
      <div className="flex h-screen w-full items-center justify-center bg-zinc-950 p-4">
        <div ref={viewArea} className="flex h-full max-h-[600px] w-full max-w-lg items-center justify-center">
          {view === 'settings' ? (
            <SettingsPanel
              onBack={() => setView('tray')}
              idleThreshold={idleThreshold}
              setIdleThreshold={setIdleThreshold}
              isRepeatEnabled={isRepeatEnabled}
              setIsRepeatEnabled={setIsRepeatEnabled}
              activeSoundId={activeSoundId}
              setActiveSoundId={setActiveSoundId}
              sounds={sounds}
              setSounds={setSounds}
            />
          ) : (
            <StatusPanel
              idleSeconds={idleSeconds}
              nags={nags}
              focusTime={focusTime}
              isPaused={isPaused}
              onOpenSettings={() => setView('settings')}
              onPreview={playActiveSound}
              onPause={() => setIsPaused((paused) => !paused)}
            />
          )}
        </div>
      </div>
    </div>
  );
}
