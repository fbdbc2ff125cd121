// Runs a piece of a test in a forked child under a time and a memory limit, for code that must neither hang
// nor crash nor eat memory on hostile input: a hang, a crash or running out of memory then fails the one
// test instead of the whole suite. The body returns a text, empty for success, which the parent gets back.
// Call from the test's thread while no other thread of the test runs (the child has only that one thread).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <variant>

namespace hoonk::testing {

// GCC says so for -fsanitize=address and -fsanitize=thread.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kBuiltWithSanitizers = true;
#else
inline constexpr bool kBuiltWithSanitizers = false;
#endif

struct ChildLimits {
  std::chrono::seconds time{10};
  std::size_t address_space = std::size_t{512} << 20;  // bytes of virtual memory
};

// What a forked child gave back: the text its body returned, and how it ended (waitpid's status).
struct ChildOutcome {
  std::string text;
  int status = 0;
};

// Forks, runs `body` in the child and hands its text back through a pipe; an error text when the child could
// not be started. The child ends with _exit(0) after the body, so nothing of the parent's state is torn down.
inline std::variant<ChildOutcome, std::string> run_forked(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::string("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) return std::string("fork failed");
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string result = body();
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
  ChildOutcome outcome;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    outcome.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  while (::waitpid(pid, &outcome.status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

inline std::string run_in_bounded_child(const std::function<std::string()>& body, ChildLimits limits = {}) {
  auto forked = run_forked([&] {
    // The sanitizers map terabytes of shadow memory: a bound on the address space would stop them, not the
    // body. Under them the time limit alone holds (a read without bound still fails: it runs out of time, or
    // the sanitizer's allocator refuses it).
    if (!kBuiltWithSanitizers) {
      rlimit memory{limits.address_space, limits.address_space};
      ::setrlimit(RLIMIT_AS, &memory);
    }
    ::alarm(static_cast<unsigned>(limits.time.count()));  // SIGALRM ends it
    return body();
  });
  if (auto* error = std::get_if<std::string>(&forked)) return *error;
  const auto& [result, status] = std::get<ChildOutcome>(forked);
  if (WIFSIGNALED(status)) {
    int signal = WTERMSIG(status);
    if (signal == SIGALRM)
      return "the child ran past its time limit of " + std::to_string(limits.time.count()) + " s";
    return std::string("the child died of ") + ::strsignal(signal) +
           (signal == SIGABRT ? " (out of memory?)" : "");
  }
  if (WEXITSTATUS(status) != 0) return "the child exited with status " + std::to_string(WEXITSTATUS(status));
  return result;
}

}  // namespace hoonk::testing
