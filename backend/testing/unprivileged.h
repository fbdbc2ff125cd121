// Runs a piece of a test as an ordinary user. Root ignores file modes, so a test of "permission denied" (a
// file nobody may read, a folder nobody may enter) shows nothing when the suite runs as root, as it does in
// CI. The body runs in a forked child that first gives up root (to uid and gid 65534, "nobody") and returns a
// text: empty for success, else what went wrong, which the parent gets back. Paths the body needs must be
// reachable by that user. The child is killed if it runs longer than ten seconds.
// Call from the test's thread; the child has only that one thread, so the body must not wait on others.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace hoonk::testing {

inline constexpr uid_t kNobody = 65534;

inline std::string run_unprivileged(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::alarm(10);
    std::string result;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      result = "could not give up root";
    } else {
      result = body();
    }
    const char* p = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      ssize_t n = ::write(pipe_fds[1], p, left);
      if (n <= 0) break;
      p += n, left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status))
    return "the unprivileged child died (signal " + std::to_string(WTERMSIG(status)) + ")";
  return result;
}

}  // namespace hoonk::testing
