// Child processes for tests that need a real service (Xvfb, dbus-daemon) or a real tool (xdotool).
// A ChildProcess ends its process when it goes away, so no test leaves a server behind. Use from the test's
// own thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace hoonk::testing {

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  // Set (or replaced) on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // When >= 0, this descriptor of ours becomes descriptor 3 in the child (e.g. for -displayfd 3).
  int pass_as_fd3 = -1;
  // Keep the child's standard output and error; by default they go to /dev/null so servers do not clutter
  // the test log.
  bool keep_output = false;
};

class ChildProcess {
 public:
  static Result<ChildProcess> spawn(const ChildSpec& spec);

  ChildProcess(ChildProcess&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)), m_name(other.m_name) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { stop(); }

  pid_t pid() const { return m_pid; }

  // Waits for the child to end by itself; its exit status, or a failure if it was killed by a signal or
  // is still running when the time is up (it then keeps running).
  Result<int> wait_exit(std::chrono::milliseconds timeout);

  // SIGTERM, then SIGKILL if it has not ended within a few seconds; reaps it.
  void stop();

 private:
  ChildProcess(pid_t pid, std::string name) : m_pid(pid), m_name(std::move(name)) {}
  pid_t m_pid = -1;
  std::string m_name;
};

// Runs a command to its end (bounded by timeout); a failure unless it exits with status 0.
Result<void> run_command(const ChildSpec& spec, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Reads one line (without its line break) from fd, waiting at most timeout; fails on end of file or time-out.
Result<std::string> read_line(int fd, std::chrono::milliseconds timeout);

}  // namespace hoonk::testing
