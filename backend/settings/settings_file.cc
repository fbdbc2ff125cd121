#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "base/quote.h"

namespace hoonk {

namespace {

std::string quoted(const std::filesystem::path& path) { return quoted_path(path.string()); }

std::string system_error(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + quoted(path) + ": " + std::strerror(error);
}

// Closes the descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Closes now, so that a failing close (a late write error) is seen.
  int close() { return ::close(std::exchange(m_fd, -1)); }

 private:
  int m_fd;
};

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(std::strerror(errno));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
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

Result<std::optional<std::string>> read_text_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return make_error(system_error("cannot open", path, errno));
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(system_error("cannot read", path, errno));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

std::string temporary_file_prefix(const std::filesystem::path& path) {
  return path.filename().string() + ".tmp-";
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return make_error("cannot make the folder " + quoted(folder) + ": " + ec.message());

  std::string name = (folder / (temporary_file_prefix(path) + "XXXXXX")).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  Fd fd(::mkostemp(buffer.data(), O_CLOEXEC));
  if (fd.get() < 0) return make_error(system_error("cannot write in", folder, errno));
  const std::filesystem::path temporary(buffer.data());
  auto fail = [&](const std::string& what, int error) -> Result<void> {
    ::unlink(temporary.c_str());
    return make_error(system_error(what, temporary, error));
  };

  // Readable by the user's other programs, as configuration files are; mkostemp makes it private.
  if (::fchmod(fd.get(), 0644) != 0) return fail("cannot set the mode of", errno);
  if (auto written = write_all(fd.get(), text); !written) {
    ::unlink(temporary.c_str());
    return make_error("cannot write " + quoted(temporary) + ": " + written.error());
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush", errno);
  if (fd.close() != 0) return fail("cannot close", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return make_error("cannot rename " + quoted(temporary) + " to " + quoted(path) + ": " +
                      std::strerror(error));
  }
  // The new name lasts only once the folder is on the disk too.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0)
    return make_error(system_error("cannot flush", folder, errno));
  return {};
}

Result<std::filesystem::path> move_aside(const std::filesystem::path& path) {
  const std::string base = path.string() + ".bad-" + utc_stamp();
  std::filesystem::path target = base;
  for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n) target = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) != 0)
    return make_error("cannot rename " + quoted(path) + " to " + quoted(target) + ": " +
                      std::strerror(errno));
  return target;
}

}  // namespace hoonk
