// The application's compiled-in configuration as the shell consumes it: identity, package information, the
// window definitions and the default icon. Built once before the application and never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hoonk {

struct Icon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, static data
};

struct WindowConfig {
  std::string label;
  std::string url;  // a path of the built-in assets, e.g. "index.html"
  std::string title;
  int width = 800;   // inner size, logical pixels
  int height = 600;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool focus = true;
  // The window's icon at several sizes, for title bars, task lists and window switchers; none: the desktop's.
  std::vector<Icon> icons;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  Icon default_icon;
  // The tray's icon at the sizes trays ask for (the default icon is one of them).
  std::vector<Icon> tray_icons;
  // The tray's pictures while paused and while quiet, at the same sizes.
  std::vector<Icon> tray_paused_icons;
  std::vector<Icon> tray_quiet_icons;
  // Set only in a development build: the page comes from this server instead of the built-in assets.
  std::optional<std::string> dev_server_url;
};

}  // namespace hoonk
