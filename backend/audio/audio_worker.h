// The audio worker: the one thread that plays sound. It opens the output on its own thread, then handles the
// channel's messages strictly one at a time, in order, until the sending end is gone.
#pragma once

#include <memory>

#include "audio/audio_command.h"
#include "audio/audio_output.h"
#include "audio/channel.h"
#include "base/console.h"
#include "base/result.h"

namespace hoonk {

// Starts the worker on a new thread and returns at once; the thread is never joined and owns everything it
// uses. If the output cannot be opened the worker writes "Failed to get output stream: " + reason and keeps
// listening: each later Play opens the output again (a failure is that Play's one line, "Failed to create
// sink: " + reason) and sounds as soon as one opens. When the sending end is gone the worker stops what
// plays, releases the output and ends. An output that goes away under a playing sound is reported once, on
// standard error, as "Failed to play audio at " + quoted path + ": " + reason; the worker goes on, and the
// next Play opens the output afresh. Fails only when the thread cannot be created ("failed to spawn
// thread: " + reason); the receiving end is then dropped too. SetVolume changes the playing sound and the
// level of later Plays without a line of its own. What became of each Play reaches `on_result` (may be
// empty), on the worker's thread: whoever needs it elsewhere passes it on. Callable from any thread.
Result<void> spawn_audio_worker(Receiver<AudioCommand> rx, AudioOutputOpener open_output,
                                std::shared_ptr<Console> console, PlayResultHandler on_result = {});

}  // namespace hoonk
