#include "base/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace hoonk {

namespace {
// One write(2) per line, break included: a line written by a library on another thread (or by another process
// on the same pipe) can only come before or after it, never inside it. Whatever the stream still buffers goes
// out first so the order holds.
void write_line(std::FILE* stream, std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  std::fflush(stream);
  const int fd = fileno(stream);
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to report it
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}
}  // namespace

void StdConsole::out(std::string_view line) {
  std::lock_guard lock(m_mutex);
  write_line(stdout, line);
}

void StdConsole::err(std::string_view line) {
  std::lock_guard lock(m_mutex);
  write_line(stderr, line);
}

}  // namespace hoonk
