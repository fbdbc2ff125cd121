// Reading a sound file whole into memory before it is decoded. Alarm sounds are small, so holding the file is
// cheap, the file is closed at once, and a file changed or removed while it plays cannot disturb the sound.
// Only regular files are read: a named pipe, a device or a folder is refused without blocking, so a path
// that names /dev/zero or a FIFO nobody writes to cannot stall the worker. Callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"

namespace hoonk {

// Far above any alarm sound; a limit at all keeps a wrong path from filling memory.
inline constexpr std::size_t kMaxSoundFileBytes = std::size_t{64} << 20;

// The error is the reason alone, e.g. "No such file or directory".
Result<std::vector<std::byte>> read_sound_file(const std::string& path,
                                               std::size_t max_bytes = kMaxSoundFileBytes);

}  // namespace hoonk
