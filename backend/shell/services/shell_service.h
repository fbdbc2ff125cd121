// Which addresses the shell service hands to the desktop: web addresses (http, https) with a host, and mail
// addresses (mailto). Never a local file, a program or another scheme, whose handlers may run what the
// address names. GUI-free; any thread.
#pragma once

#include <string_view>

#include "base/result.h"

namespace hoonk {

// Success, or why `address` is refused.
Result<void> check_openable_address(std::string_view address);

}  // namespace hoonk
