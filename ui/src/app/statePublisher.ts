import { type AppState, deriveState } from '../lib/appState';
import { invokeCommand } from '../lib/invoke';
import { NOT_QUIET, type Presence } from '../lib/presence';
import type { IdleMonitorStore, MonitorReadings, VisibilitySource } from './idleMonitorStore';

/** The settings the state depends on. */
export interface StateSettings {
  threshold: number;
  isRepeatEnabled: boolean;
  repeatLimit: number;
}

export type SendState = (state: AppState) => Promise<unknown>;

const sendToBackend: SendState = (state) => invokeCommand('set_state', state);

/**
 * Works out the state outside React's render, from the monitor's readings (which it hears while the page is
 * hidden too), the presence report and the settings, and tells the back end on each change of state: never for
 * the idle time alone. Nothing is said before the saved settings are in (`settle`): the back end keeps its own
 * picture of a starting Hoonk until then.
 */
export class StatePublisher {
  private presence: Presence = NOT_QUIET;
  private settings: StateSettings | null = null;
  private sent: string | null = null;
  private current: AppState | null = null;
  // What the views last drew, and whether the state changed since while nobody could see the page.
  private shown: AppState | null = null;
  private hasUnseenChange = false;
  private readonly listeners = new Set<() => void>();
  private readonly stopWatching: () => void;

  constructor(
    private readonly monitor: IdleMonitorStore,
    private readonly send: SendState = sendToBackend,
    private readonly visibility: VisibilitySource = document,
  ) {
    this.stopWatching = monitor.watch((readings) => this.publish(readings));
  }

  setPresence(presence: Presence): void {
    this.presence = presence;
    this.publish();
  }

  /** The settings as they are now; the first call also lets the state out. */
  settle(settings: StateSettings): void {
    this.settings = settings;
    this.publish();
  }

  /** The state last worked out; null before the settings are in. */
  readonly getSnapshot = (): AppState | null => this.current;

  /**
   * For the views: the state as last drawn. While the page is hidden the back end hears each change at once, but
   * nothing renders for nobody (as with the monitor's readings); the view shows the state the moment the page is
   * visible again.
   */
  readonly getShownSnapshot = (): AppState | null =>
    this.visibility.visibilityState === 'visible' ? this.current : this.shown;

  /** For React's useSyncExternalStore: hears each change of state while the page is visible. */
  readonly subscribe = (listener: () => void): (() => void) => {
    if (this.listeners.size === 0) this.visibility.addEventListener('visibilitychange', this.onVisibilityChange);
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.visibility.removeEventListener('visibilitychange', this.onVisibilityChange);
    };
  };

  dispose(): void {
    this.stopWatching();
    if (this.listeners.size > 0) this.visibility.removeEventListener('visibilitychange', this.onVisibilityChange);
    this.listeners.clear();
  }

  private readonly onVisibilityChange = (): void => {
    if (this.visibility.visibilityState === 'visible' && this.hasUnseenChange) this.notify();
  };

  private notify(): void {
    this.hasUnseenChange = false;
    this.shown = this.current;
    for (const listener of this.listeners) listener();
  }

  private publish(readings: MonitorReadings = this.monitor.getSnapshot()): void {
    const { settings } = this;
    if (!settings) return;
    const state = deriveState({
      isPaused: readings.isPaused,
      pausedUntil: readings.pausedUntil,
      outsideHoursUntil: readings.outsideHoursUntil,
      stoppedAfter: readings.stoppedAfter,
      alarmsThisStretch: readings.alarmsThisStretch,
      presence: this.presence,
      threshold: settings.threshold,
      isRepeatEnabled: settings.isRepeatEnabled,
      repeatLimit: settings.repeatLimit,
    });
    const said = JSON.stringify(state);
    if (said === this.sent) return;
    this.sent = said;
    this.current = state;
    if (this.visibility.visibilityState === 'visible') this.notify();
    else this.hasUnseenChange = true;
    this.send(state).catch((error: unknown) => console.error('Failed to tell the back end the state:', error));
  }
}
