// What this platform can tell about the user being there without input. Declared here and defined once per
// platform folder (backend/platform/<os>/), chosen by CMake at link time. Reads the process environment; call
// it on the GTK main thread at start-up and hand the list to PresenceMonitor. A signal that cannot work on
// this desktop is left out; the list may be empty.
#pragma once

#include <memory>
#include <vector>

#include "commands/presence_monitor.h"

namespace hoonk {

std::vector<std::unique_ptr<PresenceSignal>> platform_presence_signals();

}  // namespace hoonk
