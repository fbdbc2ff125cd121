// Closing the window only hides it: the page, its monitor and its state live on. Main thread.
#pragma once

#include "base/console.h"
#include "shell/window.h"

namespace hoonk {

void handle_window_event(Window& window, WindowEvent& event, Console& console);

}  // namespace hoonk
