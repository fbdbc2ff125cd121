// The one way into the audio worker: the channel's sending end behind a lock. One instance for the whole run.
// send() may be called from any thread; senders take turns on the lock, which covers only the one
// non-blocking send and never waits on the worker.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "audio/audio_command.h"
#include "audio/channel.h"
#include "base/result.h"

namespace hoonk {

class AudioState {
 public:
  explicit AudioState(Sender<AudioCommand> sender) : m_sender(std::move(sender)) {}

  // Fails with "sending on a closed channel" once the worker has ended or the channel was closed.
  Result<void> send(AudioCommand command) {
    std::lock_guard lock(m_mutex);
    if (!m_sender) return make_error(std::string(kClosedChannelError));
    return m_sender->send(std::move(command));
  }

  // Lets go of the sending end, which tells the worker to stop its sound and end: on the way out.
  void close() {
    std::lock_guard lock(m_mutex);
    m_sender.reset();
  }

 private:
  std::mutex m_mutex;
  std::optional<Sender<AudioCommand>> m_sender;
};

}  // namespace hoonk
