import { useEffect, useRef, useState } from 'react';

import { SettingsPanel } from '../features/settings/SettingsPanel';
import { StatusPanel } from '../features/status/StatusPanel';
import { invokeCommand } from '../lib/invoke';
import { findActiveSound } from '../lib/sounds';
import { SplashScreen } from './SplashScreen';
import { IdleMonitorStore } from './idleMonitorStore';
import { useIdleMonitor } from './useIdleMonitor';
import { useSavedSettings } from './useSavedSettings';

export const SPLASH_MS = 1200;

type View = 'tray' | 'settings';

/** Holds every choice and counter of the page. The choices are saved as they change; counters and pause last
 * for the run. */
export function AppRoot() {
  const [view, setView] = useState<View>('tray');
  const [isSplashOver, setIsSplashOver] = useState(false);
  const [monitor] = useState(() => new IdleMonitorStore());
  const { settings, update, status, startMinimized } = useSavedSettings();
  const { idleThreshold, isRepeatEnabled, activeSoundId, sounds } = settings;
  const isLoading = status === 'loading';
  const isReady = isSplashOver && !isLoading;
  const viewArea = useRef<HTMLDivElement>(null);
  const { idleSeconds, nags, focusTime, isPaused } = useIdleMonitor(
    monitor,
    // Held back until the saved settings are in, so the first tick already works with them.
    isLoading ? null : { idleThreshold, isRepeatEnabled, activeSoundId, sounds },
  );

  useEffect(() => {
    const timer = setTimeout(() => setIsSplashOver(true), SPLASH_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    // The shell creates the window hidden; it appears once the page has something to show, unless this run
    // started quietly at login.
    if (isReady && !startMinimized) void invokeCommand('show_main_window');
  }, [isReady, startMinimized]);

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
              setIdleThreshold={(seconds) => update('idleThreshold', seconds)}
              isRepeatEnabled={isRepeatEnabled}
              setIsRepeatEnabled={(enabled) => update('isRepeatEnabled', enabled)}
              activeSoundId={activeSoundId}
              setActiveSoundId={(id) => update('activeSoundId', id)}
              sounds={sounds}
              setSounds={(change) => update('sounds', change)}
              quietWhileFullScreen={settings.quietWhileFullScreen}
              setQuietWhileFullScreen={(quiet) => update('quietWhileFullScreen', quiet)}
            />
          ) : (
            <StatusPanel
              idleSeconds={idleSeconds}
              nags={nags}
              focusTime={focusTime}
              isPaused={isPaused}
              onOpenSettings={() => setView('settings')}
              onPreview={playActiveSound}
              onPause={() => (isPaused ? monitor.resume() : monitor.pause())}
            />
          )}
        </div>
      </div>
    </div>
  );
}
