// The idle sources this platform offers, most precise first. Declared here and defined once per platform
// folder (backend/platform/<os>/), chosen by CMake at link time. Reads the process environment; call it on
// the GTK main thread at start-up, then hand the list to choose_idle_source().
#pragma once

#include <vector>

#include "commands/idle_chain.h"

namespace hoonk {

std::vector<IdleSourceCandidate> platform_idle_sources();

}  // namespace hoonk
