/*
 * Resolves the /proc/self/exe link to the running program's path, or nullopt on error.
 */
#include <system_error>

#include "shell/paths.h"

namespace hoonk {

std::optional<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path;
}

}  // namespace hoonk
