// Closing the window never ends Hoonk: the page, its monitor and its state live on. While a tray shows
// Hoonk's icon, the way back, closing hides the window; on a desktop without a tray (stock GNOME) it
// minimizes it instead, so that it stays in the dock and the window switcher. Where the desktop cannot
// minimize (tiling compositors such as Sway, window managers that ignore the request), the window is hidden
// all the same and one desktop notification says how to get it back: start Hoonk again. Main thread.
#pragma once

#include <chrono>

#include "base/console.h"
#include "shell/platform.h"
#include "shell/window.h"

namespace hoonk {

// How long the desktop has to minimize the window before Hoonk hides it instead.
inline constexpr std::chrono::milliseconds kMinimizePatience{1500};
// The tag of the notification that says how to get a hidden window back.
inline constexpr const char* kWindowHiddenNotification = "window-hidden";

// tray_shown: a tray shows Hoonk's icon at this moment. `window`, `console` and `platform` live until the
// process ends (the verdict on a minimize comes later).
void handle_window_event(Window& window, WindowEvent& event, Console& console, bool tray_shown,
                         Platform& platform);

}  // namespace hoonk
