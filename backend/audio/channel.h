// An unbounded first-in, first-out channel with one sending end and one receiving end, each move-only.
// A send never blocks and fails once the receiving end is gone; a receive blocks until a message arrives and
// reports the end once the sending end is gone and every queued message has been taken.
// Either end may be used from any thread, one thread at a time per end; the two ends may live on different
// threads, and each may be destroyed on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "base/result.h"

namespace hoonk {

inline constexpr std::string_view kClosedChannelError = "sending on a closed channel";

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  bool sender_alive = true;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel();

template <class T>
class Sender {
 public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      m_shared = std::move(other.m_shared);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Never blocks. Fails only when the receiving end is gone (or this end was moved from); the message is then
  // dropped.
  Result<void> send(T message) {
    if (!m_shared) return make_error(std::string(kClosedChannelError));
    {
      std::lock_guard lock(m_shared->mutex);
      if (!m_shared->receiver_alive) return make_error(std::string(kClosedChannelError));
      m_shared->queue.push_back(std::move(message));
    }
    m_shared->ready.notify_one();
    return {};
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : m_shared(std::move(shared)) {}

  void close() {
    if (!m_shared) return;
    {
      std::lock_guard lock(m_shared->mutex);
      m_shared->sender_alive = false;
    }
    m_shared->ready.notify_all();
    m_shared.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> m_shared;
};

// Why a timed receive came back without a message.
enum class RecvTimeoutError { Timeout, Disconnected };

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      m_shared = std::move(other.m_shared);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Blocks until a message arrives; nullopt once the sending end is gone and the queue is empty.
  std::optional<T> recv() {
    if (!m_shared) return std::nullopt;
    std::unique_lock lock(m_shared->mutex);
    m_shared->ready.wait(lock, [&] { return !m_shared->queue.empty() || !m_shared->sender_alive; });
    return take(lock);
  }

  // As recv, but waits at most `timeout`.
  template <class Rep, class Period>
  std::variant<T, RecvTimeoutError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    if (!m_shared) return RecvTimeoutError::Disconnected;
    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->ready.wait_for(lock, timeout,
                                  [&] { return !m_shared->queue.empty() || !m_shared->sender_alive; })) {
      return RecvTimeoutError::Timeout;
    }
    if (auto message = take(lock)) return std::move(*message);
    return RecvTimeoutError::Disconnected;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : m_shared(std::move(shared)) {}

  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (m_shared->queue.empty()) return std::nullopt;
    T message = std::move(m_shared->queue.front());
    m_shared->queue.pop_front();
    return message;
  }

  void close() {
    if (!m_shared) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(m_shared->mutex);
      m_shared->receiver_alive = false;
      dropped.swap(m_shared->queue);
    }
    // Messages nobody will take are destroyed here, outside the lock.
    m_shared.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> m_shared;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace hoonk
