// Who hears what becomes of the sounds the page asks for: each Play as it is sent, a Play that never reached
// the worker (its file could not be found), and the page stopping the sound (the user is back). The commands
// tell it; it answers on the thread of the commands (the main thread).
#pragma once

#include <cstdint>

#include "audio/audio_command.h"

namespace hoonk {

class PlayObserver {
 public:
  virtual ~PlayObserver() = default;
  // A Play of `kind` is about to be sent: its id, which its PlayResult will carry.
  virtual std::uint64_t play_sent(PlayKind kind) = 0;
  // What became of a Play that the command itself could not send on.
  virtual void play_result(const PlayResult& result) = 0;
  virtual void sound_stopped() = 0;
};

}  // namespace hoonk
