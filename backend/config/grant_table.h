// The service operations the page in the window `main` may call.
#pragma once

#include "shell/grant.h"

namespace hoonk {

const Grant& page_grant();

}  // namespace hoonk
