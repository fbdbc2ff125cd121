import { idleSecondsInPage, invokeCommand } from '../lib/invoke';
import { decideTick } from '../lib/monitor';
import { type SoundEntry, findActiveSound } from '../lib/sounds';

export const MONITOR_INTERVAL_MS = 1000;

export interface MonitorSettings {
  isPaused: boolean;
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  sounds: readonly SoundEntry[];
}

export interface MonitorReadings {
  idleSeconds: number;
  nags: number;
  focusTime: number;
}

/** What the store needs of the page's document: whether anyone can see it, and word when that changes. */
export type VisibilitySource = Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;

/**
 * The idle monitor's loop and its state, kept outside React so that a page nobody sees does no rendering
 * work once a second: the app spends most of its life closed to the tray.
 *
 * Reads the system idle time once a second, sounds the alarm when it is due and stops it when the user is
 * back. `isPlaying` is the alarm latch: set when the monitor starts the alarm, released only by the monitor.
 *
 * The timer restarts whenever a setting or the latch changes, so the next tick comes a full interval after
 * the change and works with the new values. While paused it fires once. Ticks do not wait for each other; one still waiting for a reply
 * when the timer restarts finishes with the values it started with.
 *
 * Subscribers hear of new readings only while the document is visible, and once when it becomes visible
 * again; `getSnapshot` is always current, so a page shown again renders what was counted while hidden.
 */
export class IdleMonitorStore {
  private readings: MonitorReadings = { idleSeconds: 0, nags: 0, focusTime: 0 };
  private isPlaying = false;
  // The last idle time read while monitoring, so that a late tick can see a due value it jumped over.
  // A pause forgets it: what passed while paused must not sound on resume.
  private lastIdle: number | null = null;
  private settings: MonitorSettings | null = null;
  private cancelTimer: (() => void) | undefined;
  private readonly listeners = new Set<() => void>();
  private hasUnseenChange = false;

  constructor(private readonly visibility: VisibilitySource = document) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    if (this.listeners.size === 0) this.visibility.addEventListener('visibilitychange', this.onVisibilityChange);
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) {
        this.visibility.removeEventListener('visibilitychange', this.onVisibilityChange);
      }
    };
  };

  readonly getSnapshot = (): MonitorReadings => this.readings;

  /** Takes new settings and restarts the timer with them. */
  configure(settings: MonitorSettings): void {
    this.settings = settings;
    this.restart();
  }

  stop(): void {
    this.cancelTimer?.();
    this.cancelTimer = undefined;
  }

  private restart(): void {
    this.stop();
    const settings = this.settings;
    if (!settings) return;
    if (settings.isPaused) {
      // A paused tick only shows 0 and sends nothing, and every one after the first does the same: one tick
      // a second after the pause has the whole effect, and the page then sleeps until a setting changes.
      this.lastIdle = null;
      const timeout = setTimeout(() => void this.tick(settings, this.isPlaying), MONITOR_INTERVAL_MS);
      this.cancelTimer = () => clearTimeout(timeout);
      return;
    }
    const isPlaying = this.isPlaying;
    const interval = setInterval(() => void this.tick(settings, isPlaying), MONITOR_INTERVAL_MS);
    this.cancelTimer = () => clearInterval(interval);
  }

  private tick(settings: MonitorSettings, isPlaying: boolean): void {
    if (settings.isPaused) {
      this.lastIdle = null;
      this.update({ idleSeconds: 0 });
      return;
    }
    // Where the page can read the idle time itself, the tick stays synchronous: it runs once a second for as
    // long as the app runs, and a promise awaited there wakes a closed-to-the-tray page more than the read.
    let inPage: number | null;
    try {
      inPage = idleSecondsInPage();
    } catch (error) {
      console.error('Failed to fetch idle time:', error);
      return;
    }
    if (inPage !== null) {
      void this.afterRead(inPage, settings, isPlaying);
      return;
    }
    invokeCommand<number>('get_idle_time').then(
      (idle) => this.afterRead(idle, settings, isPlaying),
      (error: unknown) => console.error('Failed to fetch idle time:', error),
    );
  }

  private async afterRead(idle: number, settings: MonitorSettings, isPlaying: boolean): Promise<void> {
    const rule = { threshold: settings.idleThreshold, isRepeatEnabled: settings.isRepeatEnabled };
    this.update({ idleSeconds: idle });
    const previousIdle = this.lastIdle;
    const step = decideTick({ idle, previousIdle, rule, isPlaying });
    // A release in the same stretch keeps the reading before it: a multiple skipped while the latch was
    // still set then lies between that reading and the next one, and the next tick sounds it.
    const keepsPrevious = step === 'release' && previousIdle !== null && idle > previousIdle;
    this.lastIdle = keepsPrevious ? previousIdle : idle;
    try {
      switch (step) {
        case 'play':
          await invokeCommand('play_sound', { name: findActiveSound(settings.sounds, settings.activeSoundId).file });
          this.update({ nags: this.readings.nags + 1 });
          this.setLatch(true);
          break;
        case 'stop':
          await invokeCommand('stop_sound');
          this.update({ focusTime: this.readings.focusTime + 1 });
          this.setLatch(false);
          break;
        case 'focus':
          this.update({ focusTime: this.readings.focusTime + 1 });
          break;
        case 'release':
          this.setLatch(false);
          break;
        case 'none':
          break;
      }
    } catch (error) {
      console.error('Failed to fetch idle time:', error);
    }
  }

  private setLatch(isPlaying: boolean): void {
    if (this.isPlaying === isPlaying) return;
    this.isPlaying = isPlaying;
    this.restart();
  }

  private update(change: Partial<MonitorReadings>): void {
    const next = { ...this.readings, ...change };
    if (
      next.idleSeconds === this.readings.idleSeconds &&
      next.nags === this.readings.nags &&
      next.focusTime === this.readings.focusTime
    ) {
      return;
    }
    this.readings = next;
    if (this.visibility.visibilityState === 'visible') this.notify();
    else this.hasUnseenChange = true;
  }

  private readonly onVisibilityChange = (): void => {
    if (this.visibility.visibilityState === 'visible' && this.hasUnseenChange) this.notify();
  };

  private notify(): void {
    this.hasUnseenChange = false;
    for (const listener of this.listeners) listener();
  }
}
