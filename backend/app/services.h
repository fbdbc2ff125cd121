// The services the application registers with the shell. Main thread, while assembling.
#pragma once

#include "shell/builder.h"

namespace hoonk {

// shell, notification, process, autostart (launching with `--minimized`), store and dialog, in that order,
// then the shell's own services (app, path, window, webview, event, menu, tray, resources). Registering
// enables nothing: launch at login stays as the user left it.
void add_services(Builder& builder);

}  // namespace hoonk
