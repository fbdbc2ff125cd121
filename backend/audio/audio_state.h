// The one way into the audio worker: the channel's sending end behind a lock. One instance for the whole run.
// send() may be called from any thread; senders take turns on the lock, which covers only the one
// non-blocking send and never waits on the worker.
#pragma once

#include <mutex>
#include <utility>

#include "audio/audio_command.h"
#include "audio/channel.h"
#include "base/result.h"

namespace hoonk {

class AudioState {
 public:
  explicit AudioState(Sender<AudioCommand> sender) : m_sender(std::move(sender)) {}

  // Fails with "sending on a closed channel" once the worker has ended.
  Result<void> send(AudioCommand command) {
    std::lock_guard lock(m_mutex);
    return m_sender.send(std::move(command));
  }

 private:
  std::mutex m_mutex;
  Sender<AudioCommand> m_sender;
};

}  // namespace hoonk
