// Closing the window never ends Hoonk: the page, its monitor and its state live on. While a tray shows
// Hoonk's icon, the way back, closing hides the window; on a desktop without a tray (stock GNOME) it
// minimizes it instead, so that it stays in the dock and the window switcher. Main thread.
#pragma once

#include "base/console.h"
#include "shell/window.h"

namespace hoonk {

// tray_shown: a tray shows Hoonk's icon at this moment.
void handle_window_event(Window& window, WindowEvent& event, Console& console, bool tray_shown);

}  // namespace hoonk
