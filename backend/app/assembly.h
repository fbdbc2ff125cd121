// Assembles the application and runs it on the main thread until it exits.
#pragma once

#include "base/language.h"
#include "settings/settings_commands.h"

namespace hoonk {

// How this start goes (remote/command_line.h reads the command line): minimized (what the login entry
// passes), the window stays in the tray after the splash.
struct LaunchOptions {
  StartMode start = StartMode::Shown;
};

// Decides the language from the environment and sets the process up to speak it (use_ui_language). Once, in
// main, before any other thread exists.
UiLanguage set_up_language();

// Does not come back while the application runs; returns the exit status asked for (0 from Quit). A failure to
// build or start the application is fatal. When another Hoonk runs in the session it is handed over to (shown,
// unless this start is minimized) and this one ends with status 0 before any window exists.
// `language`: the one set_up_language() returned; the page is shown in it.
int run(LaunchOptions options, const UiLanguage& language);

}  // namespace hoonk
