// Where the running program is, and the resource folder that holds its data files. GUI-free.
#pragma once

#include <filesystem>
#include <optional>

namespace hoonk {

// The path of the running executable; nothing when the system cannot tell. Defined by the platform folder.
std::optional<std::filesystem::path> current_executable();

}  // namespace hoonk
