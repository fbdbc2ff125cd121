#include "app/window_events.h"

namespace hoonk {

void handle_window_event(Window& window, WindowEvent& event, Console& console, bool tray_shown) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  if (tray_shown) {
    console.out("Close Requested - Hiding");
    (void)window.hide();
  } else {
    console.out("Close Requested - Minimizing (no tray to return from)");
    (void)window.minimize();
  }
  // Even when that failed: a close request never destroys the window.
  event.prevent_close();
}

}  // namespace hoonk
