// Where an installed program keeps its resources (the built-in sounds, the message catalogs) on Linux: an installed tree holds the
// executable as <prefix>/bin/<name> and its data in <prefix>/share/<name>; a build folder keeps them next to
// the executable. GUI-free; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace hoonk::linux {

// <exe dir>/../share/<exe name> (normalised) when that folder exists, else the executable's own folder.
// Nothing when `exe` names no folder (an empty or bare relative name).
std::optional<std::filesystem::path> resource_dir_for(const std::filesystem::path& exe);

// Where the compiled message catalogs are (<folder>/<language>/LC_MESSAGES/<domain>.mo): <prefix>/share/locale
// in an installed tree (the one resource_dir_for() recognises), else the build folder's own "locale".
std::optional<std::filesystem::path> catalog_dir_for(const std::filesystem::path& exe);

}  // namespace hoonk::linux
