// Stands in for the native shell's invoke handler inside the browser. The test steers it through
// window.__hoonk: the idle time to report, the dialog's reply, the saved settings, commands that should fail,
// and commands whose reply waits (`held`) until the test calls window.__hoonk.release(cmd).
export function installFakeBridge() {
  const state = {
    calls: [],
    idle: 0,
    dialogReply: null,
    failures: {},
    settings: null,
    startMinimized: false,
    launchAtLogin: false,
    held: {},
    waiting: [],
    release(cmd) {
      const ready = state.waiting.filter((entry) => entry.cmd === cmd);
      state.waiting = state.waiting.filter((entry) => entry.cmd !== cmd);
      for (const entry of ready) entry.answer();
    },
  };
  window.__hoonk = state;

  function answer(message) {
    const failure = state.failures[message.cmd];
    if (failure) return Promise.reject(new Error(failure));
    if (message.cmd === 'get_idle_time') return Promise.resolve(state.idle);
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
    if (['show_main_window', 'play_sound', 'stop_sound'].includes(message.cmd)) return Promise.resolve(null);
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
