// The default window icon, 32x32 RGBA, compiled in (generated from icons/32x32.rgba).
#pragma once

#include "shell/config.h"

namespace hoonk {

Icon default_window_icon();

}  // namespace hoonk
