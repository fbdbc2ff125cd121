#include "app/window_events.h"

#include "base/translate.h"

namespace hoonk {

void handle_window_event(Window& window, WindowEvent& event, Console& console, bool tray_shown,
                         Platform& platform) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  if (tray_shown) {
    console.out("Close Requested - Hiding");
    (void)window.hide();
  } else {
    console.out("Close Requested - Minimizing (no tray to return from)");
    window.minimize_then(kMinimizePatience, [&window, &console, &platform](bool minimized) {
      if (minimized) return;
      // Decided by what happened, not by the desktop's name: a close must always do something.
      console.out("The desktop did not minimize the window - Hiding (start Hoonk again to show it)");
      (void)window.hide();
      platform.show_notification(kWindowHiddenNotification,
                                 Notification{.summary = tr("Hoonk is still running"),
                                              .body = tr("Its window is hidden. Start Hoonk again to show it.")},
                                 nullptr);
    });
  }
  // Even when that failed: a close request never destroys the window.
  event.prevent_close();
}

}  // namespace hoonk
