// Stands in for the native shell's invoke handler inside the browser. The test steers it through
// window.__hoonk: the idle time to report, the dialog's reply, the saved settings, and commands that should fail.
export function installFakeBridge() {
  const state = { calls: [], idle: 0, dialogReply: null, failures: {}, settings: null, startMinimized: false };
  window.__hoonk = state;
  window.webkit = {
    messageHandlers: {
      invoke: {
        postMessage(message) {
          state.calls.push(JSON.parse(JSON.stringify(message)));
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
            return Promise.resolve(state.settings);
          }
          if (message.cmd === 'plugin:autostart|is_enabled') return Promise.resolve(false);
          if (['show_main_window', 'play_sound', 'stop_sound', 'set_sound_volume', 'set_pause_state'].includes(message.cmd))
            return Promise.resolve(null);
          return Promise.reject(new Error(`Command ${message.cmd} not found`));
        },
      },
    },
  };
}
