// Hoonk's identity, package information and window definition, compiled in.
#pragma once

#include "shell/config.h"

namespace hoonk {

inline constexpr std::string_view kMainWindowLabel = "main";

// The whole configuration; `dev_server_url` is set only in a development build.
AppConfig app_config();

}  // namespace hoonk
