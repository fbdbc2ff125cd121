// The commands the page calls: show_main_window, get_idle_time, play_sound, stop_sound and set_sound_volume.
// Each runs to completion and replies before it returns; none waits on the audio worker. Called on the thread
// that delivers the page's calls (the main thread).
//
// play_sound {name?, volume?, fadeInMs?, alarm?}: volume 0–100 (none: the level set last, full unless set), a
// rise from silence of 0–60000 ms (none: 0), and whether the sound is the alarm (true) or the user listening
// to a sound (false, the default); what became of it reaches the PlayObserver. set_sound_volume {volume}:
// 0–100, for the sound playing now and the later ones without a volume of their own. Both reply null.
#pragma once

#include <optional>
#include <string_view>

#include "audio/audio_state.h"
#include "audio/sound_resolver.h"
#include "base/console.h"
#include "commands/idle_source.h"
#include "commands/play_observer.h"
#include "commands/presence.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace hoonk {

struct CommandEnv {
  Window& window;     // the window whose page made the call
  AudioState& audio;  // the only road to the audio worker
  IdleSource& idle;
  const SoundResolver& resolver;
  Console& console;
  // When the user counts as present without input; none gives the raw idle time.
  const PresenceState* presence = nullptr;
  // Hears of each Play and Stop; none: nobody listens.
  PlayObserver* plays = nullptr;
};

// Runs `cmd` when it is one of these (names compared exactly); nothing otherwise, so the bridge can answer
// "Command <name> not found".
std::optional<Reply> run_command(std::string_view cmd, const json& args, CommandEnv& env);

}  // namespace hoonk
