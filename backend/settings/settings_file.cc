#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "base/quote.h"

namespace hoonk {

namespace {

std::string quoted(const std::filesystem::path& path) { return quoted_path(path.string()); }

std::string system_error(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + quoted(path) + ": " + std::strerror(error);
}

// Why a file of this type is no settings file; nothing for a plain file.
std::optional<std::string> unfit_kind(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a plain file";
}

std::string size_text(std::size_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<FileText> read_settings_text(const std::filesystem::path& path, std::size_t max_bytes) {
  // What the name leads to is judged before it is opened: opening a device can itself do something.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    if (errno == ENOENT) {
      // A link that leads nowhere is no settings file, but nothing to set aside either: the next write
      // creates its target.
      return FileText{};
    }
    return make_error(system_error("cannot read", path, errno));
  }
  if (auto unfit = unfit_kind(before.st_mode)) return FileText{std::nullopt, std::move(unfit)};
  if (static_cast<std::uintmax_t>(before.st_size) > max_bytes)
    return FileText{std::nullopt, "larger than " + size_text(max_bytes)};

  // Not blocking, in case it was swapped for a pipe since; and checked again once open.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return FileText{};
    return make_error(system_error("cannot open", path, errno));
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return make_error(system_error("cannot read", path, errno));
  if (auto unfit = unfit_kind(opened.st_mode)) return FileText{std::nullopt, std::move(unfit)};

  // A file that grows while it is read (or one of the kernel's, whose size says nothing) stops at the limit.
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(system_error("cannot read", path, errno));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > max_bytes) return FileText{std::nullopt, "larger than " + size_text(max_bytes)};
  }
  return FileText{std::move(text), std::nullopt};
}

}  // namespace hoonk
