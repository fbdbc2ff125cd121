/*
 * Picks the full-screen watch for a Wayland session by trying the wlroots protocol first and, if
 * that fails, judging by the compositor's program name or, when that is unknown, by the desktop
 * list. The two working watches get the same pair of helpers, one to leave out our own windows and
 * one to turn an app id into a readable name. Elsewhere a signal that never holds carries the
 * explanation in its name.
 */
#include "platform/linux/presence/wayland_full_screen.h"

#include <gio/gdesktopappinfo.h>

#include "platform/linux/presence/kwin_script_watch.h"
#include "platform/linux/presence/wlr_toplevel_watch.h"

namespace hoonk::linux {

namespace {

// Our windows carry our app id, which GTK takes from the program's name (set to the app's identifier).
bool is_own_app(const std::string& app_id) {
  // Null until a program name is set; then no window counts as ours.
  const char* own = g_get_prgname();
  return own && app_id == own;
}

}  // namespace

std::string desktop_name_of(const std::string& app_id) {
  std::string id = app_id.ends_with(".desktop") ? app_id : app_id + ".desktop";
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) return "";
  // The string belongs to `info`, so it is copied before the reference is dropped.
  std::string name = g_app_info_get_name(G_APP_INFO(info));
  g_object_unref(info);
  return name;
}

namespace {

bool contains(const std::string& list, const std::string& word) {
  // Colons round both sides make whole entries match: "ubuntu:GNOME" contains "GNOME", but
  // "GNOME-Classic" alone does not.
  return (":" + list + ":").find(":" + word + ":") != std::string::npos;
}

// Says in the start-up line that full-screen windows are not seen on this desktop, and never holds.
class UnseenFullScreen final : public PresenceSignal {
 public:
  explicit UnseenFullScreen(std::string name) : m_name(std::move(name)) {}
  std::string_view name() const override { return m_name; }
  bool active() const override { return false; }
  void watch(std::function<void()>) override {}

 private:
  std::string m_name;
};

}  // namespace

std::unique_ptr<PresenceSignal> wayland_full_screen_watch(const WaylandSession& session,
                                                          std::shared_ptr<Console> console) {
  if (session.display.empty()) return nullptr;
  auto wlr = WlrToplevelWatch::create(session.display, &is_own_app, &desktop_name_of);
  if (wlr) return std::move(wlr).value();
  const std::string program = wayland_compositor_program(session.display);
  // With neither name known there is nothing to choose by or to name in a start-up line, so the
  // first attempt's error is reported.
  if (program.empty() && session.desktop.empty()) {
    console->err("Full-screen windows: " + wlr.error() + "; a full-screen window does not count as presence");
    return nullptr;
  }
  // A known program outranks the desktop list: "sway" with the desktop "KDE" does not get the KWin
  // script, while an unknown program with "KDE" does.
  if (program.starts_with("kwin") || (program.empty() && contains(session.desktop, "KDE")))
    return std::make_unique<KWinScriptWatch>(session.bus_address, session.runtime_dir, &is_own_app,
                                             &desktop_name_of, std::move(console));
  const std::string who = program.empty() ? session.desktop : program;
  if (program == "gnome-shell" || program == "mutter" ||
      (program.empty() && contains(session.desktop, "GNOME")))
    return std::make_unique<UnseenFullScreen>("full-screen windows are not seen on " + who +
                                              " (it shows no application the windows of others; "
                                              "idle inhibitors count)");
  return std::make_unique<UnseenFullScreen>("full-screen windows are not seen on " + who +
                                            " (it offers neither " + WlrToplevelWatch::kManager +
                                            " nor KWin's scripting)");
}

}  // namespace hoonk::linux
