#include "base/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "base/quote.h"

namespace hoonk {

namespace {

std::string quoted(const std::filesystem::path& path) { return quoted_path(path.string()); }

std::string system_error(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + quoted(path) + ": " + std::strerror(error);
}

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(std::strerror(errno));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// How many links a file may sit behind, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

std::string random_suffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

std::string utc_stamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

Result<std::filesystem::path> write_target(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    if (hops == kMaxLinks) return make_error("too many links from " + quoted(path));
    std::error_code ec;
    std::filesystem::path next = std::filesystem::read_symlink(target, ec);
    if (ec) return make_error("cannot read the link " + quoted(target) + ": " + ec.message());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

std::string temporary_file_prefix(const std::filesystem::path& path) {
  return path.filename().string() + ".tmp-";
}

namespace {

// What a write does with a symbolic link at the path it is given: follows it to the file it leads to, or
// replaces the link itself.
enum class Links { Follow, Replace };

Result<void> write_atomically(const std::filesystem::path& path, std::string_view text, Links links) {
  auto resolved = links == Links::Follow ? write_target(path) : Result<std::filesystem::path>(path);
  if (!resolved) return forward_error(resolved);
  const std::filesystem::path& target = resolved.value();
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (target == path) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return make_error("cannot make the folder " + quoted(folder) + ": " + ec.message());
  }

  // 0666 as asked for is what the umask then narrows; an old file's own bits are put back below.
  std::filesystem::path temporary;
  Fd fd(-1);
  for (int attempt = 0; fd.get() < 0; ++attempt) {
    temporary = folder / (temporary_file_prefix(target) + random_suffix());
    fd = Fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0 && (errno != EEXIST || attempt == 100))
      return make_error(system_error("cannot write in", folder, errno));
  }
  // Held until the new file has its name: it tells another Hoonk's clean-up that this file is being written.
  ::flock(fd.get(), LOCK_EX);
  auto fail = [&](const std::string& what, int error) -> Result<void> {
    ::unlink(temporary.c_str());
    return make_error(system_error(what, temporary, error));
  };

  // A link that is to be replaced lends no mode: what it points at is not the file being replaced.
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd.get(), old.st_mode & 0777) != 0)
    return fail("cannot set the mode of", errno);
  if (auto written = write_all(fd.get(), text); !written) {
    ::unlink(temporary.c_str());
    return make_error("cannot write " + quoted(temporary) + ": " + written.error());
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return make_error("cannot rename " + quoted(temporary) + " to " + quoted(target) + ": " +
                      std::strerror(error));
  }
  fd.close();
  // The new name lasts only once the folder is on the disk too. The file is replaced either way; a folder
  // that cannot be flushed does not make the settings unsaved.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  return write_atomically(path, text, Links::Follow);
}

Result<void> write_chosen_file_atomically(const std::filesystem::path& path, std::string_view text) {
  return write_atomically(path, text, Links::Replace);
}

void remove_abandoned_temporary_files(const std::filesystem::path& path, std::chrono::seconds quiet) {
  auto resolved = write_target(path);
  if (!resolved) return;
  const std::filesystem::path& target = resolved.value();
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const std::string prefix = temporary_file_prefix(target);
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    Fd fd(::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat file {};
    if (fd.get() < 0 || ::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
    const auto touched = std::chrono::system_clock::from_time_t(file.st_mtim.tv_sec);
    if (now - touched < quiet) continue;
    // Unlinked while locked: a writer that locks it later finds its rename failing, never a file half gone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlink(entry.path().c_str());
  }
}

Result<std::filesystem::path> move_aside(const std::filesystem::path& path) {
  const std::string base = path.string() + ".bad-" + utc_stamp();
  std::filesystem::path target = base;
  for (int n = 2; ::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0; ++n)
    target = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) != 0)
    return make_error("cannot rename " + quoted(path) + " to " + quoted(target) + ": " +
                      std::strerror(errno));
  return target;
}

}  // namespace hoonk
