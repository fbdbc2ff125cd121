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

// Where a write of `path` lands: `path` itself, or the file at the end of its chain of symbolic links (which
// need not exist yet). An error for a loop of links.
Result<std::filesystem::path> write_target(const std::filesystem::path& path);

// Writes `text` to a new file beside the write target of `path`, flushes it to the disk, renames it over the
// target and flushes the folder, so that the rename itself lasts. The new file has the old one's permission
// bits, or 0666 less the umask when there was none; a link stays a link. Makes the folder when `path` is not
// a link and its folder is missing. On failure the old file is as it was and the temporary file is gone; the
// error names the step and the system's reason. The folder's flush comes after the rename has replaced the
// file, so its failure (some file systems refuse it) is not an error.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// The name prefix of write_file_atomically's temporary files for `path`: what a crash can leave behind.
std::string temporary_file_prefix(const std::filesystem::path& path);

// Removes the temporary files a write of `path` cut short left beside its write target: those no process
// holds its lock on and none has touched for `quiet` (a writer takes the lock right after making the file;
// the quiet time covers that moment). Another Hoonk writing the same file at the same time keeps its own.
void remove_abandoned_temporary_files(const std::filesystem::path& path,
                                      std::chrono::seconds quiet = std::chrono::seconds(120));

// Renames `path` to "<path>.bad-<UTC time>" (with "-2", "-3"... when that exists) and gives the new path.
// A link is moved, not what it points at.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path);

}  // namespace hoonk
