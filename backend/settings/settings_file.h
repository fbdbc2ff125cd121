// The file under the settings: bounded reads that never block on what is not a plain file, and writes that
// leave either the old or the new file on disk, never a part of one, whatever stops the program midway.
// GUI-free; any thread, one writer per file at a time within a process (SettingsStore sees to that); other
// processes writing the same file only ever replace it whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/result.h"

namespace hoonk {

// The most a settings file may hold; a real one is a few kilobytes.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

struct FileText {
  std::optional<std::string> text;  // the content of a plain file
  // Why what is there cannot be a settings file ("a named pipe, not a file", "larger than 1 MiB"): it is to
  // be moved aside. Never set together with `text`.
  std::optional<std::string> unfit;
};

// Reads `path` (a link to a plain file is followed, as dotfile managers make them) without ever waiting on a
// pipe or a device and without reading more than `max_bytes`. Neither field set when there is no file; an
// error when it cannot be read (no permission, an input/output error).
Result<FileText> read_settings_text(const std::filesystem::path& path,
                                    std::size_t max_bytes = kMaxSettingsFileBytes);

}  // namespace hoonk
