// The page's files compiled into the executable (generated at build time from the page's build folder).
#pragma once

#include "shell/assets.h"

namespace hoonk {

const AssetTable& built_in_assets();

}  // namespace hoonk
