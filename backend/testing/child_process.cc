/*
 * Starts programs with posix_spawnp, follows them by pid and reaps them with waitpid. The methods
 * share m_pid, which holds the child until it is reaped and -1 from then on, so a later wait fails
 * and a later stop does nothing. run_command() chains spawn() and wait_exit(), and its local
 * child's destructor stops a program that outlasts the time-out. read_line() needs no child, only
 * a descriptor such as the read end of a pipe.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace hoonk::testing {

namespace {

// Inherited entries whose key is in `extra` are dropped before the new ones are appended, so
// DISPLAY=:0 with an extra DISPLAY of :7 leaves just DISPLAY=:7.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [key, value] : extra)
      if (entry.substr(0, entry.find('=')) == key) replaced = true;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [key, value] : extra) env.push_back(key + "=" + value);
  return env;
}

// The pointers lead into `strings`, which must outlive them unchanged; the closing null marks the
// end of the array for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const ChildSpec& spec) {
  if (spec.argv.empty()) return make_error("empty command");
  std::vector<std::string> argv = spec.argv;
  std::vector<std::string> env = merged_environment(spec.env);
  auto argv_ptrs = pointers(argv);
  auto env_ptrs = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int high_fd = -1;
  if (spec.pass_as_fd3 >= 0) {
    // dup2(3, 3) would leave close-on-exec set, so go through a descriptor that cannot be 3.
    high_fd = fcntl(spec.pass_as_fd3, F_DUPFD_CLOEXEC, 100);
    if (high_fd < 0) return make_error(std::string("dup failed: ") + std::strerror(errno));
    posix_spawn_file_actions_adddup2(&actions, high_fd, 3);
  }
  if (!spec.keep_output) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  // posix_spawnp returns its error number instead of setting errno, which is why rc goes to
  // strerror below.
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (high_fd >= 0) close(high_fd);
  if (rc != 0) return make_error("cannot start " + spec.argv[0] + ": " + std::strerror(rc));
  return ChildProcess(pid, spec.argv[0]);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended and reaped first, since overwriting its pid would leave
    // nobody to do it.
    stop();
    m_pid = std::exchange(other.m_pid, -1);
    m_name = std::move(other.m_name);
  }
  return *this;
}

Result<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (m_pid < 0) return make_error("no process");
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      // Once reaped, the pid may be given to another process, so it is forgotten before stop()
      // could signal it.
      m_pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return make_error(m_name + " was killed by signal " + std::to_string(WTERMSIG(status)));
    }
    if (r < 0) return make_error(m_name + ": waitpid failed: " + std::strerror(errno));
    // The deadline is checked after waitpid, so even a zero time-out notices a child that has
    // already ended.
    if (std::chrono::steady_clock::now() >= deadline) return make_error(m_name + " did not end in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::stop() {
  if (m_pid < 0) return;
  kill(m_pid, SIGTERM);
  // wait_exit() also fails when SIGTERM killed the child, but then m_pid is already -1; only a
  // child not yet reaped gets SIGKILL.
  if (!wait_exit(std::chrono::seconds(5)).ok() && m_pid >= 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
}

Result<void> run_command(const ChildSpec& spec, std::chrono::milliseconds timeout) {
  auto child = ChildProcess::spawn(spec);
  if (!child) return forward_error(child);
  auto status = child.value().wait_exit(timeout);
  if (!status) return forward_error(status);
  if (status.value() != 0)
    return make_error(spec.argv[0] + " exited with status " + std::to_string(status.value()));
  return {};
}

Result<std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return make_error("no line within " + std::to_string(timeout.count()) + " ms");
    pollfd p{fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    char c;
    // Reading one byte at a time leaves whatever follows the line break in the descriptor for the
    // next reader.
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return make_error("end of output before a full line");
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace hoonk::testing
