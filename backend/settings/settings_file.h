// The file under the settings: whole-file reads, and writes that leave either the old or the new file on
// disk, never a part of one, whatever stops the program midway. GUI-free; any thread, one writer per file at
// a time (SettingsStore sees to that).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hoonk {

// The file's text, or nothing when it does not exist.
Result<std::optional<std::string>> read_text_file(const std::filesystem::path& path);

// Writes `text` to a new file beside `path`, flushes it to the disk, renames it over `path` and flushes the
// folder, so that the rename itself lasts. Makes the folder when it is missing. On failure the old file is as
// it was and the temporary file is gone; the error names the step and the system's reason.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// The name prefix of write_file_atomically's temporary files for `path`: what a crash can leave behind.
std::string temporary_file_prefix(const std::filesystem::path& path);

// Renames `path` to "<path>.bad-<UTC time>" (with "-2", "-3"... when that exists) and gives the new path.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path);

}  // namespace hoonk
