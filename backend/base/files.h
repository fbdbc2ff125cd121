// Files that must never be left half written: a write that replaces a file whole or not at all, the clean-up
// of what an interrupted one left behind, and moving a damaged file aside. Used by the settings and the
// history alike. GUI-free; any thread, one writer per file at a time within a process; other processes
// writing the same file only ever replace it whole.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace hoonk {

// A file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    return *this;
  }
  int get() const { return m_fd; }
  // Closes now, so that a failing close (a late write error) is seen.
  int close() { return ::close(std::exchange(m_fd, -1)); }

 private:
  int m_fd;
};

// Where a write of `path` lands: `path` itself, or the file at the end of its chain of symbolic links (which
// need not exist yet). An error for a loop of links.
Result<std::filesystem::path> write_target(const std::filesystem::path& path);

// Writes `text` to a new file beside the write target of `path`, flushes it to the disk, renames it over the
// target and flushes the folder, so that the rename itself lasts. The new file has the old one's permission
// bits, or 0666 less the umask when there was none; a link stays a link (a settings file that a dotfile
// manager keeps as a link into the user's repository stays one). Makes the folder when `path` is not a link
// and its folder is missing. On failure the old file is as it was and the temporary file is gone; the error
// names the step and the system's reason. The folder's flush comes after the rename has replaced the file,
// so its failure (some file systems refuse it) is not an error.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// As write_file_atomically, for the file the user chose in a save dialog: a link at `path` is replaced by the
// new file, never followed, so the file written is the one at that name and not whatever the link points at
// (which stays as it was).
Result<void> write_chosen_file_atomically(const std::filesystem::path& path, std::string_view text);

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
