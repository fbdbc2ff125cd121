/*
 * Derives both folders from the executable's path with a single look at the disk: if ../share/<exe
 * name> is a folder the tree counts as installed, and the catalog lookup builds on that same
 * answer.
 */
#include "platform/linux/desktop/resource_dir.h"

#include <system_error>

namespace hoonk::linux {

std::optional<std::filesystem::path> resource_dir_for(const std::filesystem::path& exe) {
  std::filesystem::path folder = exe.parent_path();
  if (folder.empty()) return std::nullopt;
  std::filesystem::path installed = (folder / ".." / "share" / exe.filename()).lexically_normal();
  // With an error code, a check that fails counts as "not a folder" instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return folder;
}

std::optional<std::filesystem::path> catalog_dir_for(const std::filesystem::path& exe) {
  auto resources = resource_dir_for(exe);
  if (!resources) return std::nullopt;
  // Getting the executable's own folder back means a build tree. Otherwise /usr/share/hoonk leads
  // to its sibling /usr/share/locale.
  if (*resources == exe.parent_path()) return *resources / "locale";
  return resources->parent_path() / "locale";
}

}  // namespace hoonk::linux
