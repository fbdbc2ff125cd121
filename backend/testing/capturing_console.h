// A console for tests: keeps every line in order, tagged with its stream.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/console.h"

namespace hoonk::testing {

struct ConsoleLine {
  enum class Stream { Out, Err } stream;
  std::string text;
  // The defaulted comparison covers stream and text, so a test can compare whole vectors of lines
  // at once.
  bool operator==(const ConsoleLine&) const = default;
};

class CapturingConsole final : public Console {
 public:
  void out(std::string_view line) override { add(ConsoleLine::Stream::Out, line); }
  void err(std::string_view line) override { add(ConsoleLine::Stream::Err, line); }

  std::vector<ConsoleLine> lines() const {
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so the caller can walk through it while other threads go on
    // writing.
    return m_lines;
  }
  std::vector<std::string> out_lines() const { return filter(ConsoleLine::Stream::Out); }
  std::vector<std::string> err_lines() const { return filter(ConsoleLine::Stream::Err); }

  // Waits until at least `count` lines were written in all; false on time-out.
  template <class Duration>
  bool wait_for_lines(std::size_t count, Duration timeout) const {
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first sleep as well, so lines written before the call
    // count: with three lines kept, a wait for two returns true at once.
    return m_changed.wait_for(lock, timeout, [&] { return m_lines.size() >= count; });
  }

 private:
  void add(ConsoleLine::Stream stream, std::string_view line) {
    {
      std::lock_guard lock(m_mutex);
      m_lines.push_back({stream, std::string(line)});
    }
    // Notifying after the inner block has let go of the mutex means a woken waiter need not block
    // on it again.
    m_changed.notify_all();
  }
  std::vector<std::string> filter(ConsoleLine::Stream stream) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& l : m_lines)
      if (l.stream == stream) out.push_back(l.text);
    return out;
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<ConsoleLine> m_lines;
};

}  // namespace hoonk::testing
