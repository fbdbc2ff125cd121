// The application's icon, compiled in: the default window icon, 32x32 RGBA (generated from
// icons/32x32.rgba), and the same icon drawn at the sizes desktops ask for (generated from icons/icon.svg
// when the executable is built).
#pragma once

#include <vector>

#include "shell/config.h"

namespace hoonk {

Icon default_window_icon();
// For title bars, task lists and window switchers: 16 to 128 px, smallest first.
std::vector<Icon> window_icon_sizes();
// For trays, edge to edge like the default window icon: 16 to 64 px, smallest first.
std::vector<Icon> tray_icon_sizes();
// The tray's pictures while paused and while something keeps Hoonk quiet (icons/tray-*.svg), at the tray's
// sizes.
std::vector<Icon> tray_paused_icon_sizes();
std::vector<Icon> tray_quiet_icon_sizes();

}  // namespace hoonk
