import { heldInputIdleInPage, idleSecondsInPage, invokeCommand } from '../lib/invoke';
import { type TickStep, decideTick, idleReadingFrom } from '../lib/monitor';
import { type SoundEntry, findActiveSound } from '../lib/sounds';
import { type WorkingHours, currentTimeZone, isWithinWorkingHours, nextWorkingHoursChange } from '../lib/workingHours';
import { type Instant, systemClock } from './historyReporter';

export const MONITOR_INTERVAL_MS = 1000;
/** How often a timed pause looks at the clock: a machine that slept through the end still resumes soon after. */
export const PAUSE_CHECK_MS = 60_000;

export interface MonitorSettings {
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  sounds: readonly SoundEntry[];
  /** With repeat on, the alarms of one stretch away after which the monitor keeps quiet; 0 never stops. */
  repeatLimit?: number;
  /** Outside them no alarm sounds and no time away is claimed; off or absent: always within. */
  workingHours?: WorkingHours;
}

export interface MonitorReadings {
  idleSeconds: number;
  nags: number;
  focusTime: number;
  isPaused: boolean;
  /** When a timed pause ends by itself (Unix ms); null for a pause until resumed, and while running. */
  pausedUntil: number | null;
  /** The repeat limit reached in this stretch away: no more alarms until the user is back. Null otherwise. */
  stoppedAfter: number | null;
  /** Outside working hours: when they begin again (Unix ms), or Infinity when no range is set. Null within. */
  outsideHoursUntil: number | null;
  /** The alarms of the stretch away under way; 0 once the user is back. */
  alarmsThisStretch: number;
}

/** How the alarm plays: its volume (0–100 %) and how long it takes to fade in (0: at once). */
export interface AlarmSound {
  volume: number;
  fadeInMs: number;
}

/** What the monitor tells its listeners; `at` is the Unix ms it happened, `mono` the monotonic ms. */
export type MonitorEvent = Instant &
  (
    | /** A successful idle read while monitoring. `heldInputIdle`: while presence (a call, a lock, a film) holds
     * the idle time at 0, the input idle time behind it; null otherwise. A focus second is one with input. */
    { type: 'tick'; idleSeconds: number; threshold: number; heldInputIdle?: number | null }
    /** The alarm sounded: one nag. */
    | { type: 'alarm' }
    | { type: 'paused'; until: number | null }
    | { type: 'resumed' }
    /** Working hours began or ended; `at` is the instant they did, which may lie up to a tick before the word. */
    | { type: 'hours'; within: boolean }
  );

/** What the store needs of the page's document: whether anyone can see it, and word when that changes. */
export type VisibilitySource = Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;

/** One tick: the generation it started in and the settings it works with. */
interface Tick {
  generation: number;
  settings: MonitorSettings;
}

/** What a tick does: what the alarm rules decided, or `silence`: working hours ended while an alarm may still
 * sound, which stops it without counting the user back. */
type Step = TickStep | 'silence';

/**
 * The idle monitor's loop and its state, kept outside React so that a page nobody sees does no rendering
 * work once a second: the app spends most of its life closed to the tray.
 *
 * A tick, step by step (one method each, in this order below):
 *
 *   onTimer ─► startTick ─► afterRead ─► act ─► (play_sound / stop_sound reply) ─► afterCommand
 *   skipped      reads the     dropped if        counts, or sends one command       moves the latch
 *   while one    idle time     the tick is
 *   is running                 stale
 *
 * What makes a tick stale, and what each change does to the timer:
 *
 *   | change        | timer                                        | a tick under way                  |
 *   |---------------|----------------------------------------------|-----------------------------------|
 *   | configure()   | restarts: the next read comes a second later | stale: its reading is dropped     |
 *   | pause(until?) | one tick a second later shows 0, then none   | stale                             |
 *   | resume()      | restarts                                     | stale                             |
 *   | stop()        | stops; only configure() starts it again      | stale; its replies change nothing |
 *
 * A command already sent has happened in the back end, so its reply still moves the latch (and counts the
 * nag) when its tick went stale: the monitor must know of a sound that plays, to stop it when the user is
 * back. Only after stop() does a reply change nothing.
 *
 * Subscribers hear of new readings only while the document is visible, and once when it becomes visible
 * again; `getSnapshot` is always current. Event listeners (`listen`) hear every event at once.
 */
export class IdleMonitorStore {
  private readings: MonitorReadings = {
    idleSeconds: 0,
    nags: 0,
    focusTime: 0,
    isPaused: false,
    pausedUntil: null,
    stoppedAfter: null,
    outsideHoursUntil: null,
    alarmsThisStretch: 0,
  };
  /** Working hours as last worked out: whether within, until which instant that holds, and under which offset. */
  private hours = { within: true, until: Number.NEGATIVE_INFINITY, since: Number.POSITIVE_INFINITY, offset: Number.NaN };
  /** Null until the first configure(): nothing runs before the saved settings are in. */
  private settings: MonitorSettings | null = null;
  /** The alarm latch: set when the monitor starts the alarm, released only by the monitor. */
  private isPlaying = false;
  /** The last idle time read in this stretch of monitoring, so a late tick can see a due value it jumped over. */
  private lastIdle: number | null = null;
  /** Counts the changes that make a tick under way stale. */
  private generation = 0;
  private isTickRunning = false;
  private isStopped = false;
  private cancelTimer: (() => void) | undefined;
  private pauseWatch: ReturnType<typeof setTimeout> | undefined;
  private readonly listeners = new Set<() => void>();
  private readonly eventListeners = new Set<(event: MonitorEvent) => void>();
  private hasUnseenChange = false;
  private alarmSound: AlarmSound = { volume: 100, fadeInMs: 0 };
  /** The monotonic instant a timed pause ends: it lasts the time it was given, whatever the wall clock does. */
  private pauseEndMono: number | null = null;

  constructor(
    private readonly visibility: VisibilitySource = document,
    private readonly clock: () => Instant = systemClock,
    private readonly timeZone: () => string = currentTimeZone,
  ) {}

  // ── Public controls ─────────────────────────────────────────────────────────────────────────────────

  /** Takes new settings and (re)starts the timer with them. */
  configure(settings: MonitorSettings): void {
    this.settings = settings;
    this.hours.until = Number.NEGATIVE_INFINITY;
    this.isStopped = false;
    this.restart();
  }

  /** Pauses monitoring, until resume() or, when `until` (Unix ms) is given, until that instant. */
  pause(until: number | null = null): void {
    const now = this.clock();
    if (until !== null && until <= now.at) {
      this.resume();
      return;
    }
    if (this.readings.isPaused && this.readings.pausedUntil === until) return;
    // What passes while paused must not sound on resume, and what comes after is a stretch of its own: its
    // alarms are counted afresh.
    this.lastIdle = null;
    this.pauseEndMono = until === null ? null : now.mono + (until - now.at);
    this.update({ isPaused: true, pausedUntil: until, alarmsThisStretch: 0, stoppedAfter: null });
    this.emit({ type: 'paused', ...now, until });
    this.restart();
  }

  resume(): void {
    if (!this.readings.isPaused) return;
    this.pauseEndMono = null;
    this.update({ isPaused: false, pausedUntil: null });
    this.emit({ type: 'resumed', ...this.clock() });
    this.restart();
  }

  /** How the next alarms play. Neither the timer nor a tick under way notices: a volume slider moves many times
   * a second, and an alarm due meanwhile must not wait for it. */
  setAlarmSound(sound: AlarmSound): void {
    this.alarmSound = sound;
  }

  /** Stops every timer; replies still on their way change nothing. */
  stop(): void {
    this.isStopped = true;
    this.restart();
  }

  /** For React's useSyncExternalStore: hears of new readings while the page is visible. */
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

  /**
   * For the views: the readings as last shown. While the page is hidden a render that something else causes (a
   * word of the back end) shows what was on screen, not the counts that went on; they appear at once when the
   * page is visible again.
   */
  readonly getShownSnapshot = (): MonitorReadings =>
    this.visibility.visibilityState === 'visible' ? this.readings : this.shownReadings;

  private shownReadings: MonitorReadings = this.readings;

  /** Hears every change of the readings as it happens, visible or not: for what must stay current while nobody
   * sees the page (the state the tray and other programs show). Returns the unsubscribe. */
  watch(listener: (readings: MonitorReadings) => void): () => void {
    this.watchers.add(listener);
    return () => this.watchers.delete(listener);
  }

  private readonly watchers = new Set<(readings: MonitorReadings) => void>();

  /** Hears every tick, alarm, pause and resume as it happens, visible or not. Returns the unsubscribe. */
  listen(listener: (event: MonitorEvent) => void): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  // ── The timer ───────────────────────────────────────────────────────────────────────────────────────

  /** Every change comes here: ticks under way go stale, and the timers start afresh for the new state. */
  private restart(): void {
    this.generation += 1;
    this.cancelTimer?.();
    this.cancelTimer = undefined;
    this.watchPauseEnd();
    if (this.isStopped || !this.settings) return;
    if (this.readings.isPaused) {
      // One tick a second after the pause shows 0; the page then sleeps until something changes.
      const timeout = setTimeout(() => this.update({ idleSeconds: 0 }), MONITOR_INTERVAL_MS);
      this.cancelTimer = () => clearTimeout(timeout);
    } else {
      const interval = setInterval(this.onTimer, MONITOR_INTERVAL_MS);
      this.cancelTimer = () => clearInterval(interval);
    }
  }

  /**
   * Ends a timed pause once the time it was given has passed on the monotonic clock, looking at least every
   * PAUSE_CHECK_MS. A wall clock set back does not make it longer. The wall clock passing the kept end also ends
   * it: the monotonic clock stands still while the machine sleeps, and a pause slept through is over on waking.
   */
  private watchPauseEnd(): void {
    clearTimeout(this.pauseWatch);
    this.pauseWatch = undefined;
    const { isPaused, pausedUntil: until } = this.readings;
    const endMono = this.pauseEndMono;
    if (this.isStopped || !isPaused || until === null || endMono === null) return;
    const left = (now: Instant) => Math.min(endMono - now.mono, until - now.at);
    const wait = Math.min(Math.max(left(this.clock()), 0), PAUSE_CHECK_MS);
    this.pauseWatch = setTimeout(() => (left(this.clock()) <= 0 ? this.resume() : this.watchPauseEnd()), wait);
  }

  // ── One tick ────────────────────────────────────────────────────────────────────────────────────────

  /** The timer fired. A tick still waiting for a reply keeps the next one from starting: one at a time. */
  private readonly onTimer = (): void => {
    if (this.isTickRunning || !this.settings) return;
    this.isTickRunning = true;
    this.startTick({ generation: this.generation, settings: this.settings });
  };

  /** Reads the idle time: in the page where the shell offers it (synchronous, no promise to wake the page
   * once a second), else over the bridge. */
  private startTick(tick: Tick): void {
    let inPage: number | null;
    try {
      inPage = idleSecondsInPage();
    } catch (error) {
      this.endTick('Failed to fetch idle time:', error);
      return;
    }
    if (inPage !== null) {
      this.afterRead(tick, inPage, heldInputIdleInPage() ?? null);
      return;
    }
    invokeCommand<unknown>('get_idle_time', { held: true }).then(
      (reply) => {
        const { idle, heldInputIdle } = idleReadingFrom(reply);
        this.afterRead(tick, idle, heldInputIdle);
      },
      (error: unknown) => this.endTick('Failed to fetch idle time:', error),
    );
  }

  /** A reading arrived. A stale tick ends here; a current one shows it and decides what to do. */
  private afterRead(tick: Tick, idle: unknown, heldInputIdle: number | null = null): void {
    if (tick.generation !== this.generation) {
      this.endTick();
      return;
    }
    // A reply of another shape is a failed read, not a reading: it must not reach the alarm or the history.
    if (typeof idle !== 'number' || !Number.isFinite(idle) || idle < 0) {
      this.endTick('Failed to fetch idle time:', `not a number of seconds: ${JSON.stringify(idle) ?? String(idle)}`);
      return;
    }
    const { settings } = tick;
    const rule = { threshold: settings.idleThreshold, isRepeatEnabled: settings.isRepeatEnabled };
    const now = this.clock();
    const wasWithin = this.hours.within;
    // Tells the listeners first when working hours began or ended: the tick below is already on the new side.
    const within = this.isWithinHours(settings, now);
    this.update({ idleSeconds: idle });
    const held = heldInputIdle !== null ? { heldInputIdle } : {};
    this.emit({ type: 'tick', ...now, idleSeconds: idle, threshold: settings.idleThreshold, ...held });
    const previousIdle = this.lastIdle;
    // Back at the keyboard, or a new stretch that began unseen: the count of alarms starts again.
    if (idle === 0 || (previousIdle !== null && idle < previousIdle)) {
      this.update({ stoppedAfter: null, alarmsThisStretch: 0 });
    }
    let step: Step = decideTick({ idle, previousIdle, rule, isPlaying: this.isPlaying });
    // Held at 0 without input (a call, a locked screen): the user counts as there, but no focus second.
    if (step === 'focus' && heldInputIdle !== null && heldInputIdle > 0) step = 'none';
    if (step === 'play' && (!within || this.isOverLimit(settings))) step = 'none';
    // Working hours ended while away: the repeat is over, and an alarm of this stretch that still sounds (held by
    // the latch, or released and playing to its end) stops now, once. The user is not back: no focus second.
    if (wasWithin && !within && step !== 'stop' && (this.isPlaying || this.readings.alarmsThisStretch > 0)) step = 'silence';
    // A release in the same stretch keeps the reading before it: a multiple skipped while the latch was
    // still set then lies between that reading and the next one, and the next tick sounds it.
    const keepsPrevious = step === 'release' && previousIdle !== null && idle > previousIdle;
    this.lastIdle = keepsPrevious ? previousIdle : idle;
    this.act(tick, step);
  }

  /** Does what the rules decided: counts at once, or sends one command and waits for its reply. */
  private act(tick: Tick, step: Step): void {
    switch (step) {
      case 'play': {
        const name = findActiveSound(tick.settings.sounds, tick.settings.activeSoundId).file;
        const { volume, fadeInMs } = this.alarmSound;
        // `alarm`: the back end tells whether it was heard, and carries it in a notification where it was not.
        invokeCommand('play_sound', fadeInMs > 0 ? { name, volume, fadeInMs, alarm: true } : { name, volume, alarm: true }).then(
          () => this.afterCommand('play'),
          (error: unknown) => this.endTick('Failed to play sound:', error),
        );
        return;
      }
      case 'stop':
      case 'silence':
        invokeCommand('stop_sound').then(
          () => this.afterCommand(step),
          (error: unknown) => this.endTick('Failed to stop sound:', error),
        );
        return;
      case 'focus':
        this.update({ focusTime: this.readings.focusTime + 1 });
        break;
      case 'release':
        this.isPlaying = false;
        break;
      case 'none':
        break;
    }
    this.endTick();
  }

  /** The back end played or stopped the sound: the latch follows, unless the store was stopped meanwhile. */
  private afterCommand(command: 'play' | 'stop' | 'silence'): void {
    if (!this.isStopped) {
      if (command === 'play') {
        this.isPlaying = true;
        const alarms = this.readings.alarmsThisStretch + 1;
        const limit = this.settings?.repeatLimit ?? 0;
        const over = this.isOverLimit(this.settings, alarms);
        this.update({ nags: this.readings.nags + 1, alarmsThisStretch: alarms, ...(over ? { stoppedAfter: limit } : {}) });
        this.emit({ type: 'alarm', ...this.clock() });
      } else {
        this.isPlaying = false;
        // A reading of 0 is a focus second; a return seen only as a fall in the idle time is not.
        if (command === 'stop' && this.lastIdle === 0) this.update({ focusTime: this.readings.focusTime + 1 });
      }
    }
    this.endTick();
  }

  /**
   * Whether `now` lies in working hours. The answer holds until a precomputed instant, so a tick costs one
   * comparison; it is worked out again past that instant, when the wall clock went back, or when the zone's offset
   * changed (a new time zone, or a clock change the boundary did not foresee).
   *
   * When the answer changes, the listeners hear when: at the boundary foreseen when the clock simply ran past it,
   * else now (the hours or the zone changed, or the clock was set).
   */
  private isWithinHours(settings: MonitorSettings, now: Instant): boolean {
    const hours = settings.workingHours;
    const known = this.hours;
    if (!hours?.enabled) {
      if (!known.within) {
        this.emit({ type: 'hours', ...now, within: true });
        this.hours = { ...known, within: true, until: Number.NEGATIVE_INFINITY };
      }
      this.update({ outsideHoursUntil: null });
      return true;
    }
    const { at } = now;
    const offset = new Date(at).getTimezoneOffset();
    if (at < known.until && at >= known.since && offset === known.offset) return known.within;
    const zone = this.timeZone();
    const within = isWithinWorkingHours(hours, at, zone);
    const until = nextWorkingHoursChange(hours, at, zone) ?? Number.POSITIVE_INFINITY;
    if (within !== known.within) {
      const ranPast = Number.isFinite(known.until) && at >= known.until && offset === known.offset;
      const since = ranPast ? { at: known.until, mono: now.mono - (at - known.until) } : now;
      this.emit({ type: 'hours', ...since, within });
    }
    this.hours = { within, until, since: at, offset };
    this.update({ outsideHoursUntil: within ? null : until });
    return within;
  }

  private isOverLimit(settings: MonitorSettings | null, alarms = this.readings.alarmsThisStretch): boolean {
    const limit = settings?.repeatLimit ?? 0;
    return settings !== null && settings.isRepeatEnabled && limit > 0 && alarms >= limit;
  }

  /** The tick is over; a failure says what failed. The next timer fire may start another. */
  private endTick(failure?: string, error?: unknown): void {
    if (failure) console.error(failure, error);
    this.isTickRunning = false;
  }

  // ── Telling the page ────────────────────────────────────────────────────────────────────────────────

  /** A listener that throws is logged and skipped: it must not stall the tick that told it. */
  private emit(event: MonitorEvent): void {
    for (const listener of this.eventListeners) {
      try {
        listener(event);
      } catch (error) {
        console.error(`Failed to handle the monitor's ${event.type}:`, error);
      }
    }
  }

  private update(change: Partial<MonitorReadings>): void {
    const next = { ...this.readings, ...change };
    const keys = Object.keys(next) as (keyof MonitorReadings)[];
    if (keys.every((key) => next[key] === this.readings[key])) return;
    this.readings = next;
    for (const watcher of this.watchers) watcher(next);
    if (this.visibility.visibilityState === 'visible') this.notify();
    else this.hasUnseenChange = true;
  }

  private readonly onVisibilityChange = (): void => {
    if (this.visibility.visibilityState === 'visible' && this.hasUnseenChange) this.notify();
  };

  private notify(): void {
    this.hasUnseenChange = false;
    this.shownReadings = this.readings;
    for (const listener of this.listeners) listener();
  }
}
