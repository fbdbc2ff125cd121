/*
 * Switches launch at login on and off by writing, deleting and reading a single desktop entry
 * file. All three operations go through entry_path() first, so an unusable identifier is refused
 * before the disk is touched, and enabling builds the whole text before it creates a folder.
 * Nothing is cached: the state is parsed from the file at each query, so a change made by the
 * desktop's own settings counts. Failures come back as a Result with a message.
 */
#include "platform/linux/desktop/xdg_autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/linux/desktop/desktop_entry.h"

namespace hoonk::linux {

namespace {

// Lets a unique_ptr free the key file on each of the return paths of is_enabled().
struct KeyFileFree {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};

// The length is passed explicitly, so a zero byte inside the text makes it invalid instead of
// ending the check early.
bool valid_utf8(const std::string& text) { return g_utf8_validate(text.data(), text.size(), nullptr); }

}  // namespace

Result<std::filesystem::path> xdg_config_home(const char* xdg_config_home, const char* home) {
  // Testing the first character rejects an empty value as well as a relative one, and both fall
  // through to HOME.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::filesystem::path(xdg_config_home);
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config";
  return make_error("neither XDG_CONFIG_HOME nor HOME names a folder");
}

Result<std::filesystem::path> XdgAutostart::entry_path(const LoginItem& item) const {
  // The identifier becomes a file name, so a slash ("a/b") would point into another folder; a
  // leading dot would give a hidden file.
  if (item.identifier.empty() || item.identifier.find('/') != std::string::npos || item.identifier[0] == '.')
    return make_error("`" + item.identifier + "` cannot name an autostart entry");
  return m_config_home / "autostart" / (item.identifier + ".desktop");
}

Result<std::string> XdgAutostart::entry(const LoginItem& item) const {
  std::vector<std::string> argv{m_executable.string()};
  argv.insert(argv.end(), item.args.begin(), item.args.end());
  // Entry files are UTF-8, while a Linux path may hold any bytes; such a path is refused because
  // it could not be written faithfully.
  for (const std::string& part : argv)
    if (!valid_utf8(part)) return make_error("the command line holds text that is not UTF-8: " + part);
  if (!m_executable.is_absolute()) return make_error("the executable's path is not absolute");
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + desktop_string_value(item.name) + "\n";
  if (!item.comment.empty()) text += "Comment=" + desktop_string_value(item.comment) + "\n";
  // Two layers, and the order matters: first the quoting of the command line, then the escapes of
  // the key file, because readers undo them in reverse. One backslash in a path becomes two in the
  // first step and four in the file.
  text += "Exec=" + desktop_string_value(desktop_exec_line(argv)) + "\n";
  text += "Icon=" + desktop_string_value(item.identifier) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

Result<void> XdgAutostart::enable(const LoginItem& item) const {
  auto path = entry_path(item);
  if (!path) return forward_error(path);
  auto text = entry(item);
  if (!text) return forward_error(text);
  // The configuration folder itself may be missing too, so the whole chain is created. Folders
  // that already exist count as success and keep their permissions.
  std::string folder = path.value().parent_path().string();
  // Folders the XDG rules create are private to the user.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return make_error("cannot create " + folder + ": " + std::strerror(errno));
  GError* error = nullptr;
  // Written to a temporary file and renamed: a crash never leaves half an entry.
  if (!g_file_set_contents(path.value().c_str(), text.value().data(),
                           static_cast<gssize>(text.value().size()), &error)) {
    std::string message = error->message;
    g_error_free(error);
    return make_error("cannot write " + path.value().string() + ": " + message);
  }
  return {};
}

Result<void> XdgAutostart::disable(const LoginItem& item) const {
  auto path = entry_path(item);
  if (!path) return forward_error(path);
  // ENOENT means the entry is already gone, which is the state asked for.
  if (g_remove(path.value().c_str()) != 0 && errno != ENOENT)
    return make_error("cannot remove " + path.value().string() + ": " + std::strerror(errno));
  return {};
}

Result<bool> XdgAutostart::is_enabled(const LoginItem& item) const {
  auto path = entry_path(item);
  if (!path) return forward_error(path);
  std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_file(file.get(), path.value().c_str(), G_KEY_FILE_NONE, &error)) {
    // The error's domain separates the cases: a missing file is off, another file error is
    // reported, and a parse error is off. Both flags and the message are taken before the error is
    // freed.
    const bool absent = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    const bool unreadable = error->domain == G_FILE_ERROR;
    std::string message = error->message;
    g_error_free(error);
    if (absent) return false;
    if (unreadable) return make_error("cannot read " + path.value().string() + ": " + message);
    return false;  // not a desktop entry: desktops skip it
  }
  // GLib returns FALSE for a missing or malformed key as well as for a real false, so only the
  // error shows when the fallback applies.
  auto flag = [&](const char* key, bool fallback) {
    GError* e = nullptr;
    gboolean value = g_key_file_get_boolean(file.get(), "Desktop Entry", key, &e);
    if (e) {
      g_error_free(e);
      return fallback;
    }
    return static_cast<bool>(value);
  };
  // An entry with neither key is on: Hidden falls back to false and the GNOME key to true.
  return !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
}

}  // namespace hoonk::linux
