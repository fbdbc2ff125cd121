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

#include "testing/bounded_child.h"

namespace hoonk::testing {

inline constexpr uid_t kNobody = 65534;

inline std::string run_unprivileged(const std::function<std::string()>& body) {
  auto forked = run_forked([&]() -> std::string {
    ::alarm(10);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      return "could not give up root";
    return body();
  });
  if (auto* error = std::get_if<std::string>(&forked)) return *error;
  const auto& [result, status] = std::get<ChildOutcome>(forked);
  if (!WIFEXITED(status))
    return "the unprivileged child died (signal " + std::to_string(WTERMSIG(status)) + ")";
  return result;
}

}  // namespace hoonk::testing
