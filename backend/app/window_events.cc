#include "app/window_events.h"

namespace hoonk {

void handle_window_event(Window& window, WindowEvent& event, Console& console) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  console.out("Close Requested - Hiding");
  (void)window.hide();
  // Even when hiding failed: a close request never destroys the window.
  event.prevent_close();
}

}  // namespace hoonk
