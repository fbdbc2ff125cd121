// Launch at login on freedesktop.org desktops: an entry <config home>/autostart/<identifier>.desktop that
// starts the executable with the login item's arguments. GUI-free; main thread (it touches the file system).
#pragma once

#include <filesystem>

#include "base/result.h"
#include "shell/desktop.h"

namespace hoonk::linux {

// The user's configuration folder: XDG_CONFIG_HOME when it is set to an absolute path (a relative one is
// invalid and ignored), else $HOME/.config. Either may be null (unset).
Result<std::filesystem::path> xdg_config_home(const char* xdg_config_home, const char* home);

class XdgAutostart {
 public:
  XdgAutostart(std::filesystem::path config_home, std::filesystem::path executable)
      : m_config_home(std::move(config_home)), m_executable(std::move(executable)) {}

  // Writes the entry (replacing one a desktop turned off) so that the next login starts the application.
  Result<void> enable(const LoginItem& item) const;
  // Removes the entry; already absent is fine.
  Result<void> disable(const LoginItem& item) const;
  // Whether the entry exists and no desktop has turned it off (Hidden=true, X-GNOME-Autostart-enabled=false).
  // An entry that does not parse counts as off, as desktops skip it.
  Result<bool> is_enabled(const LoginItem& item) const;

  Result<std::filesystem::path> entry_path(const LoginItem& item) const;
  // The entry's text.
  Result<std::string> entry(const LoginItem& item) const;

 private:
  std::filesystem::path m_config_home;
  std::filesystem::path m_executable;
};

}  // namespace hoonk::linux
