// The process's console: progress lines on standard output, failures on standard error.
// Every line is written whole and flushed at once, so a reader on a pipe sees it as it happens and lines of
// different threads never interleave. Callable from any thread.
#pragma once

#include <mutex>
#include <string_view>

namespace hoonk {

class Console {
 public:
  virtual ~Console() = default;
  // One line each; the line break is added here.
  virtual void out(std::string_view line) = 0;
  virtual void err(std::string_view line) = 0;
};

// The real one: stdout and stderr of the process.
class StdConsole final : public Console {
 public:
  void out(std::string_view line) override;
  void err(std::string_view line) override;

 private:
  std::mutex m_mutex;
};

}  // namespace hoonk
