// The longest timed pause, whoever asks for it: the tray, the command line, D-Bus or a kept settings file. The
// page states the same limit (ui/src/lib/settingRules.ts). GUI-free.
#pragma once

#include <chrono>

namespace hoonk {

inline constexpr std::chrono::hours kLongestPause{24 * 366};

}  // namespace hoonk
