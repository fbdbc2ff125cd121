#include "audio/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <type_traits>

namespace hoonk {

namespace {

std::string system_text(int error) {
  char buf[256];
  // GNU strerror_r: returns the text, which may or may not be in buf.
  return strerror_r(error, buf, sizeof buf);
}

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Why a file of this type is not played; empty for a regular file.
std::string refusal(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return system_text(EISDIR);
  if (S_ISFIFO(mode)) return "not a regular file (a named pipe)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

Result<std::vector<std::byte>> read_sound_file(const std::string& path, std::size_t max_bytes) {
  // The system would read the path only up to the NUL, which names some other file.
  if (path.find('\0') != std::string::npos) return make_error("the path contains a NUL byte");
  // A first look without opening: opening some devices already does something.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return make_error(system_text(errno));
  if (auto why = refusal(st.st_mode); !why.empty()) return make_error(why);

  // O_NONBLOCK: should the path have become a FIFO since the look, opening it still returns at once.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return make_error(system_text(errno));
  if (::fstat(fd.get(), &st) != 0) return make_error(system_text(errno));
  if (auto why = refusal(st.st_mode); !why.empty()) return make_error(why);

  const std::string too_large = "file is larger than " + mebibytes(max_bytes) + ", too large for a sound";
  if (static_cast<std::make_unsigned_t<off_t>>(st.st_size) > max_bytes) return make_error(too_large);

  // Read to the end rather than trusting the size: the file may grow or shrink meanwhile.
  std::vector<std::byte> data;
  try {
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
  } catch (const std::bad_alloc&) {
    return make_error("not enough memory to read the file");
  }
  std::size_t filled = 0;
  while (true) {
    if (filled == data.size()) {
      if (data.size() > max_bytes) return make_error(too_large);
      try {
        data.resize(std::min(data.size() * 2, max_bytes + 1));
      } catch (const std::bad_alloc&) {
        return make_error("not enough memory to read the file");
      }
    }
    ssize_t n = ::read(fd.get(), data.data() + filled, data.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(system_text(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > max_bytes) return make_error(too_large);
  data.resize(filled);
  return data;
}

}  // namespace hoonk
