// Stands in for the native shell's invoke handler inside the browser. The test steers it through
// window.__hoonk: the idle time to report, the dialog's reply, the saved settings, the kept history, commands
// that should fail, and commands whose reply waits (`held`) until the test calls window.__hoonk.release(cmd).
export function installFakeBridge() {
  const state = {
    calls: [],
    idle: 0,
    dialogReply: null,
    failures: {},
    settings: null,
    startMinimized: false,
    launchAtLogin: false,
    // What keeps Hoonk quiet, as the back end's get_presence answers.
    presence: { quiet: false, reasons: [], seen: [], idleHiddenByInhibitors: false },
    held: {},
    waiting: [],
    release(cmd) {
      const ready = state.waiting.filter((entry) => entry.cmd === cmd);
      state.waiting = state.waiting.filter((entry) => entry.cmd !== cmd);
      for (const entry of ready) entry.answer();
    },
    // Day figures by date, and each day's stretches and nags, as the back end keeps them.
    history: { recording: true, reason: null, streak: 0, days: {}, details: {}, exportReply: null },
  };
  const nextDate = (date) => {
    const [year, month, day] = date.split('-').map(Number);
    return new Date(Date.UTC(year, month - 1, day + 1)).toISOString().slice(0, 10);
  };
  window.__hoonk = state;

  function answer(message) {
    const failure = state.failures[message.cmd];
    if (failure) return Promise.reject(new Error(failure));
    if (message.cmd === 'get_idle_time') return Promise.resolve(state.idle);
    if (message.cmd === 'get_presence') return Promise.resolve(state.presence);
    if (message.cmd === 'plugin:dialog|open') return Promise.resolve(state.dialogReply);
    // No saved settings yet: the back end answers with the defaults, as on a first start.
    if (message.cmd === 'load_settings')
      return Promise.resolve({
        settings: state.settings ?? {
          idleThreshold: 180,
          isRepeatEnabled: true,
          activeSoundId: 'default',
          sounds: [],
          quietWhileFullScreen: true,
        },
        startMinimized: state.startMinimized,
      });
    if (message.cmd === 'save_settings') {
      state.settings = message.args.settings;
      return Promise.resolve({ ...state.settings, refused: [] });
    }
    if (message.cmd === 'plugin:autostart|is_enabled') return Promise.resolve(state.launchAtLogin);
    if (message.cmd === 'plugin:autostart|enable' || message.cmd === 'plugin:autostart|disable') {
      state.launchAtLogin = message.cmd === 'plugin:autostart|enable';
      return Promise.resolve(null);
    }
    const { history } = state;
    if (message.cmd === 'record_history') {
      return Promise.resolve(history.recording ? { recording: true, refused: [] } : { recording: false, reason: history.reason });
    }
    if (message.cmd === 'get_history_status') {
      return Promise.resolve({ kept: history.recording, reason: history.recording ? null : history.reason });
    }
    if (message.cmd === 'load_history_days') {
      const days = [];
      for (let date = message.args.from; date <= message.args.to; date = nextDate(date)) {
        days.push({ date, focusSeconds: 0, nags: 0, awaySeconds: 0, longestActiveSeconds: 0, ...history.days[date] });
      }
      return Promise.resolve({ recording: history.recording, reason: history.reason, streak: history.streak, days });
    }
    if (message.cmd === 'load_history_day')
      return Promise.resolve({ date: message.args.date, stretches: [], nags: [], ...history.details[message.args.date] });
    if (message.cmd === 'export_history') return Promise.resolve(history.exportReply);
    if (message.cmd === 'clear_history') {
      Object.assign(history, { days: {}, details: {}, streak: 0 });
      return Promise.resolve({});
    }
    if (['show_main_window', 'play_sound', 'stop_sound', 'set_sound_volume', 'set_state'].includes(message.cmd))
      return Promise.resolve(null);
    return Promise.reject(new Error(`Command ${message.cmd} not found`));
  }

  window.webkit = {
    messageHandlers: {
      invoke: {
        postMessage(message) {
          state.calls.push(JSON.parse(JSON.stringify(message)));
          if (!state.held[message.cmd]) return answer(message);
          return new Promise((resolve) => {
            state.waiting.push({ cmd: message.cmd, answer: () => resolve(answer(message)) });
          });
        },
      },
    },
  };
}
