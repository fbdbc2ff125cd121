// The running executable's path as read from /proc/self/exe. GUI-free; any thread.
#pragma once

#include <filesystem>

namespace hoonk::linux {

// The path to start the program from, given the target of /proc/self/exe: without the " (deleted)" the
// kernel adds once the file was replaced (a package upgrade while the program runs).
std::filesystem::path installed_executable(const std::filesystem::path& link_target);

}  // namespace hoonk::linux
