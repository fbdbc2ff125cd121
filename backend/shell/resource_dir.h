// Where the installed application keeps its resources (the built-in sounds): in an installed tree the
// executable is <prefix>/bin/hoonk and the resources are <prefix>/share/hoonk; in a build folder they sit
// next to the executable. GUI-free; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace hoonk {

// <exe dir>/../share/hoonk (normalised) when that folder exists, else the executable's own folder. Nothing
// when `exe` names no folder (an empty or bare relative name).
std::optional<std::filesystem::path> resource_dir_for(const std::filesystem::path& exe);

}  // namespace hoonk
