// The shell's services, each behind "plugin:" + name + "|" + operation. The page reaches only what the grant
// allows; every service answers each of its operations exactly once, with a value or an error text.
// Operations that have no meaning on this desktop answer an error that names them. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/service.h"

namespace hoonk {

// The version of this web-view shell, reported by "plugin:app|shell_version".
inline constexpr std::string_view kShellVersion = "0.1.0";

// Registered by the application, in the order it chooses.
std::unique_ptr<Service> make_shell_service();         // open: http, https and mailto addresses only
std::unique_ptr<Service> make_notification_service();  // no operation has a meaning here
std::unique_ptr<Service> make_process_service();       // exit
// enable, disable, is_enabled: launch at login, started with `args`.
std::unique_ptr<Service> make_autostart_service(std::vector<std::string> args);
std::unique_ptr<Service>
make_store_service();  // no operation has a meaning here: nothing is kept between runs
std::unique_ptr<Service> make_dialog_service();  // open, save, message, ask, confirm

// The shell's own services.
std::unique_ptr<Service> make_app_service();
std::unique_ptr<Service> make_path_service();
std::unique_ptr<Service> make_window_service();
std::unique_ptr<Service> make_webview_service();
std::unique_ptr<Service> make_event_service();
std::unique_ptr<Service> make_menu_service();
std::unique_ptr<Service> make_tray_service();
std::unique_ptr<Service> make_resources_service();

// The shell's own services in one list, in the order above (app, path, window, webview, event, menu, tray,
// resources).
std::vector<std::unique_ptr<Service>> make_core_services();

}  // namespace hoonk
