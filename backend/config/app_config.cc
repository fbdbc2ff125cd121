/*
 * Builds the application's configuration from compiled-in values: identity, package information,
 * the main window and the icon sets. Every call makes a new object by value, so a caller may
 * change its copy without touching another's.
 */
#include "config/app_config.h"

#include "config/default_icon.h"

namespace hoonk {

AppConfig app_config() {
  AppConfig config;
  config.product_name = "Hoonk";
  config.version = "0.1.0";
  config.identifier = HOONK_APP_ID;
  // The version stands here and in config.version above; a new release has to change both to keep
  // them equal.
  config.package = {.name = "Hoonk",
                    .version = "0.1.0",
                    .authors = "you",
                    .description = "Back to work focus app",
                    .package_name = "Hoonk"};
  // The label has to match the window pattern of the page's grant entries, which is "main". The
  // window starts hidden, so something must show it later.
  config.windows.push_back(WindowConfig{.label = std::string(kMainWindowLabel),
                                        .url = "index.html",
                                        .title = "Hoonk",
                                        .width = 350,
                                        .height = 500,
                                        .resizable = false,
                                        .visible = false,
                                        .decorations = true,
                                        .focus = true,
                                        .icons = window_icon_sizes()});
  config.default_icon = default_window_icon();
  config.tray_icons = tray_icon_sizes();
  config.tray_paused_icons = tray_paused_icon_sizes();
  config.tray_quiet_icons = tray_quiet_icon_sizes();
#ifdef HOONK_DEV_SERVER_URL
  // Without the macro the optional stays unset.
  config.dev_server_url = HOONK_DEV_SERVER_URL;
#endif
  return config;
}

}  // namespace hoonk
