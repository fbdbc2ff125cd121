#include "platform/linux/desktop/exe_path.h"

#include <string>
#include <string_view>
#include <system_error>

namespace hoonk::linux {

std::filesystem::path installed_executable(const std::filesystem::path& link_target) {
  // The kernel marks the target of /proc/self/exe this way once the file has been removed or replaced, as a
  // package upgrade does while the old program still runs. The new program sits at the same path, and that is
  // the path to start next time.
  static constexpr std::string_view kDeleted = " (deleted)";
  const std::string text = link_target.string();
  if (!text.ends_with(kDeleted)) return link_target;
  std::error_code ec;
  // A program really named so, still in place.
  if (std::filesystem::exists(link_target, ec)) return link_target;
  return text.substr(0, text.size() - kDeleted.size());
}

}  // namespace hoonk::linux
