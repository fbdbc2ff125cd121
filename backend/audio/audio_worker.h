// The audio worker: the one thread that plays sound. It opens the output on its own thread, then handles the
// channel's messages strictly one at a time, in order, until the sending end is gone.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "audio/audio_command.h"
#include "audio/audio_output.h"
#include "audio/channel.h"
#include "base/console.h"
#include "base/result.h"

namespace hoonk {

// The running worker, as its starter holds it. Moving it moves the thread. Dropped while the worker still
// runs, it lets the thread run on alone until the sending end is gone.
//
// Threads: the starter's.
class AudioWorker {
 public:
  AudioWorker(std::thread thread, std::future<void> ended)
      : m_thread(std::move(thread)), m_ended(std::move(ended)) {}
  AudioWorker(AudioWorker&&) noexcept = default;
  AudioWorker& operator=(AudioWorker&&) = delete;
  ~AudioWorker() {
    if (m_thread.joinable()) m_thread.detach();
  }

  // Once the sending end is gone: waits up to `limit` for the worker to stop its sound, release the output
  // and end, and joins it. False when it did not end in time (an output that hangs on its way out); the
  // thread is then left to itself.
  bool wait_until_ended(std::chrono::milliseconds limit);

 private:
  std::thread m_thread;
  std::future<void> m_ended;
};

// Starts the worker on a new thread and returns at once; the thread owns everything it uses. If the output
// cannot be opened the worker writes "Failed to get output stream: " + reason and keeps
// listening: each later Play opens the output again (a failure is that Play's one line, "Failed to create
// sink: " + reason) and sounds as soon as one opens. When the sending end is gone the worker stops what
// plays, releases the output and ends. An output that goes away under a playing sound is reported once, on
// standard error, as "Failed to play audio at " + quoted path + ": " + reason; the worker goes on, and the
// next Play opens the output afresh. Fails only when the thread cannot be created ("failed to spawn
// thread: " + reason); the receiving end is then dropped too. SetVolume changes the playing sound and the
// level of later Plays without a line of its own. What became of each Play reaches `on_result` (may be
// empty), on the worker's thread: whoever needs it elsewhere passes it on. Callable from any thread.
Result<AudioWorker> spawn_audio_worker(Receiver<AudioCommand> rx, AudioOutputOpener open_output,
                                       std::shared_ptr<Console> console, PlayResultHandler on_result = {});

}  // namespace hoonk
