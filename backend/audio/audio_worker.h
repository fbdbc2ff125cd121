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
// uses. If the output cannot be opened the worker writes "Failed to get output stream: " + reason, drops the
// receiving end (every later send then fails) and ends. Fails only when the thread cannot be created.
// Callable from any thread.
Result<void> spawn_audio_worker(Receiver<AudioCommand> rx, AudioOutputOpener open_output,
                                std::shared_ptr<Console> console);

}  // namespace hoonk
