#include "base/console.h"

#include <cstdio>

namespace hoonk {

namespace {
void write_line(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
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
