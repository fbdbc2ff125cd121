// The tray icon: the application's default window icon with a menu of Show and Quit. A left click on the icon
// shows or hides the window `main`; Show shows it; Quit ends the application with status 0. How the menu
// opens is the desktop's business. Main thread only.
#pragma once

#include <memory>

#include "base/console.h"
#include "shell/app.h"

namespace hoonk {

// Creates the menu and the icon, attaches both handlers and registers the icon with `app`, which keeps it
// until the process ends. The first error met, if any; `console` receives the icon handler's lines.
Result<TrayIcon*> build_tray(App& app, std::shared_ptr<Console> console);

// "quit": exit with status 0. "show": show, restore and focus the window `main`. Anything else: nothing.
// Writes nothing.
void handle_tray_menu_event(App& app, const MenuEvent& event);

// A click of the left button (pressed or released alike) toggles the window `main` (a minimized window counts
// as not shown), with "Tray Left Clicked" and then "Showing window" or "Hiding window" on `console`. Every
// other event is ignored.
void handle_tray_icon_event(TrayIcon& tray, const TrayIconEvent& event, Console& console);

}  // namespace hoonk
