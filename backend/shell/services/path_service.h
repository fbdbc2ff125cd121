// Resolving path segments to one absolute path, the way the page's path API does: segments are taken left to
// right, an absolute segment starts over, and the result is normalised without touching the file system.
// GUI-free; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop.h"

namespace hoonk {

// `base` must be absolute; it is where relative segments start. Empty segments are skipped. No trailing
// separator, except for the root itself.
std::filesystem::path resolve_path(const std::filesystem::path& base,
                                   const std::vector<std::string>& segments);

// The folder named by the page ("resource", "home", "temp", "appConfig", "appData", "appCache",
// "appLocalData"); nothing for any other name.
std::optional<BaseDirectory> base_directory_named(std::string_view name);

}  // namespace hoonk
