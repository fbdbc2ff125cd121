import { t } from '@lingui/core/macro';
import { Suspense, lazy, memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';

import { SettingsPanel, type SettingsPanelProps } from '../features/settings/SettingsPanel';
import { StatusPanel } from '../features/status/StatusPanel';
import { invokeCommand } from '../lib/invoke';
import { idleHiddenNote } from '../lib/presence';
import { GENTLE_START_FADE_IN_MS } from '../lib/settings';
import { findActiveSound } from '../lib/sounds';
import { historyStatusText } from '../features/history/historyStatusText';
import { SplashScreen } from './SplashScreen';
import { ViewBoundary } from './ViewBoundary';
import { IdleMonitorStore } from './idleMonitorStore';
import { StatePublisher } from './statePublisher';
import { useFocusWrap } from './useFocusWrap';
import { useHistoryReporter, useHistoryStatus } from './useHistoryReporter';
import { useIdleMonitor } from './useIdleMonitor';
import { usePresence } from './usePresence';
import { usePause } from './usePause';
import { useSavedSettings } from './useSavedSettings';
import { useSoundOutcomes } from './useSoundOutcomes';
import { useStreak } from './useStreak';

export const SPLASH_MS = 1200;

type View = 'tray' | 'settings' | 'history';

/** The settings panel's setters: every prop named set…. */
type SettingsActions = { [K in keyof SettingsPanelProps as K extends `set${string}` ? K : never]: SettingsPanelProps[K] };

// The history view and its drawings load when it first opens: most runs never show it. Like the settings panel
// it renders again only when what it is given changes, not with each tick of the monitor.
const HistoryView = lazy(() => import('../features/history/HistoryView').then((module) => ({ default: memo(module.default) })));
const MemoSettingsPanel = memo(SettingsPanel);

/** Holds every choice of the page and the monitor (counters and pause). The choices and a timed pause are saved
 * as they change; counters and a pause until resumed last for the run. */
export function AppRoot() {
  const [view, setView] = useState<View>('tray');
  const [isSplashOver, setIsSplashOver] = useState(false);
  // The monitor's loop; other parts of the page hear of its ticks, alarms and pauses through monitor.listen.
  const [monitor] = useState(() => new IdleMonitorStore());
  // What Hoonk is doing, worked out outside the render so that the tray and other programs hear it while hidden.
  const [publisher] = useState(() => new StatePublisher(monitor));
  const appState = useSyncExternalStore(publisher.subscribe, publisher.getShownSnapshot);
  const { settings, update, status, startMinimized, problem } = useSavedSettings();
  const { idleThreshold, isRepeatEnabled, activeSoundId, sounds } = settings;
  const isLoading = status === 'loading';
  const isReady = isSplashOver && !isLoading;
  const viewArea = useRef<HTMLDivElement>(null);
  useFocusWrap();
  const history = useHistoryReporter(monitor, settings.keepHistory);
  const historyStatus = useHistoryStatus(history);
  const streak = useStreak(isReady && view === 'tray', history);
  const { repeatLimit, workingHours } = settings;
  const { idleSeconds, nags, focusTime, isPaused, pausedUntil } = useIdleMonitor(
    monitor,
    // Held back until the saved settings are in, so the first tick already works with them.
    isLoading ? null : { idleThreshold, isRepeatEnabled, activeSoundId, sounds, repeatLimit, workingHours },
  );
  const presence = usePresence((next) => publisher.setPresence(next));
  const pause = usePause({
    monitor,
    keptUntil: settings.pausedUntil,
    setKeptUntil: (until) => update('pausedUntil', until),
    isSettled: !isLoading,
    isPaused,
  });
  // After usePause: a kept pause is taken up before the back end first hears the state.
  useEffect(() => {
    if (!isLoading) publisher.settle({ threshold: idleThreshold, isRepeatEnabled, repeatLimit });
  }, [publisher, isLoading, idleThreshold, isRepeatEnabled, repeatLimit]);
  const { alarmProblem, previewProblem } = useSoundOutcomes(monitor);
  const { volume, gentleStart } = settings;
  useEffect(() => {
    monitor.setAlarmSound({ volume, fadeInMs: gentleStart ? GENTLE_START_FADE_IN_MS : 0 });
  }, [monitor, volume, gentleStart]);

  useEffect(() => {
    const timer = setTimeout(() => setIsSplashOver(true), SPLASH_MS);
    return () => clearTimeout(timer);
  }, []);

  useEffect(() => {
    // The shell creates the window hidden; it appears once the page has something to show, unless this run
    // started quietly at login.
    if (!isReady || startMinimized) return;
    invokeCommand('show_main_window').catch((error: unknown) => console.error('Failed to show the window:', error));
  }, [isReady, startMinimized]);

  // A keyboard or screen-reader user lands in the view that just opened, on its heading, instead of on the
  // document's body where the control they used has vanished.
  useEffect(() => {
    viewArea.current?.querySelector<HTMLElement>('h1')?.focus({ preventScroll: true });
  }, [view]);

  const showTray = useCallback(() => setView('tray'), []);
  // The settings panel's actions, made once: fresh functions each tick would render the whole panel each second.
  const settingsActions = useMemo(
    (): SettingsActions => ({
      setIdleThreshold: (seconds) => update('idleThreshold', seconds),
      setIsRepeatEnabled: (enabled) => update('isRepeatEnabled', enabled),
      setRepeatLimit: (limit) => update('repeatLimit', limit),
      setWorkingHours: (hours) => update('workingHours', hours),
      setActiveSoundId: (id) => update('activeSoundId', id),
      setSounds: (change) => update('sounds', change),
      setQuietWhileFullScreen: (quiet) => update('quietWhileFullScreen', quiet),
      setQuietWhileLocked: (quiet) => update('quietWhileLocked', quiet),
      setQuietDuringCalls: (quiet) => update('quietDuringCalls', quiet),
      setQuietWhileDoNotDisturb: (quiet) => update('quietWhileDoNotDisturb', quiet),
      setIgnoredApps: (apps) => update('ignoredApps', apps),
      setVolume: (volume) => update('volume', volume),
      setGentleStart: (gentle) => update('gentleStart', gentle),
      setNotifyWithAlarm: (notify) => update('notifyWithAlarm', notify),
      setKeepHistory: (keep) => {
        // The stretch under way goes out before the back end hears that the history is off.
        history.setKeeping(keep);
        update('keepHistory', keep);
      },
    }),
    [update, history],
  );

  if (!isReady) return <SplashScreen />;

  const playActiveSound = () => {
    invokeCommand('play_sound', { name: findActiveSound(sounds, activeSoundId).file, volume: settings.volume }).catch((error: unknown) =>
      console.error('Failed to play sound:', error),
    );
  };

  return (
    <div className="h-full min-h-screen w-full overflow-hidden bg-transparent select-none">
      <div className="flex h-screen w-full items-center justify-center bg-zinc-950 p-4">
        <div ref={viewArea} className="flex h-full max-h-[600px] w-full max-w-lg items-center justify-center">
          <ViewBoundary key={view} onBack={() => setView('tray')}>
            {view === 'history' ? (
              <Suspense fallback={<p className="text-xs font-medium text-zinc-500">{t`Opening the history…`}</p>}>
                <HistoryView
                  onBack={showTray}
                  keepHistory={settings.keepHistory}
                  live={history}
                  status={historyStatus}
                />
              </Suspense>
            ) : view === 'settings' ? (
              <MemoSettingsPanel
                onBack={showTray}
                {...settingsActions}
                idleThreshold={idleThreshold}
                isRepeatEnabled={isRepeatEnabled}
                repeatLimit={settings.repeatLimit}
                workingHours={settings.workingHours}
                activeSoundId={activeSoundId}
                sounds={sounds}
                quietWhileFullScreen={settings.quietWhileFullScreen}
                quietWhileLocked={settings.quietWhileLocked}
                quietDuringCalls={settings.quietDuringCalls}
                quietWhileDoNotDisturb={settings.quietWhileDoNotDisturb}
                ignoredApps={settings.ignoredApps}
                seenApps={presence.seen}
                volume={settings.volume}
                gentleStart={settings.gentleStart}
                notifyWithAlarm={settings.notifyWithAlarm}
                problem={problem}
                keepHistory={settings.keepHistory}
              />
            ) : (
              <StatusPanel
                idleSeconds={idleSeconds}
                nags={nags}
                focusTime={focusTime}
                isPaused={isPaused}
                pausedUntil={pausedUntil}
                state={appState}
                streak={streak}
                onOpenSettings={() => setView('settings')}
                onOpenHistory={() => setView('history')}
                onPreview={playActiveSound}
                alarmProblem={alarmProblem}
                previewProblem={previewProblem}
                onPause={pause.toggle}
                quietNote={idleHiddenNote(presence)}
                historyNotice={settings.keepHistory ? historyStatusText(historyStatus) : null}
              />
            )}
          </ViewBoundary>
        </div>
      </div>
    </div>
  );
}
