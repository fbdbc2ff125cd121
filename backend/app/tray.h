// The tray icon: the application's default window icon with a menu of Show, the pause items (Pause for 30
// minutes, Pause for 1 hour, Pause until tomorrow, Resume) and Quit. A left click on the icon shows or hides
// the window `main`; Show shows it; Quit ends the application with status 0; a pause item is the page's
// business: the page hears `tray-menu` {id}, decides, and says with set_pause_state which items apply. How
// the menu opens is the desktop's business. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/console.h"
#include "shell/app.h"
#include "shell/invoke.h"

namespace hoonk {

// The ids of the menu's pause items, in their order.
inline constexpr const char* kPauseItemIds[] = {"pause-30m", "pause-1h", "pause-tomorrow"};
inline constexpr const char* kResumeItemId = "resume";

// Whether the pause items or Resume can be chosen, and the tooltip that says Hoonk's state: the page's word,
// kept here because the page may speak before the tray exists, and applied to the tray once it does.
class PauseItems {
 public:
  // The tray lives until the process ends.
  void attach(TrayIcon& tray);
  // Not paused: the three pause items enabled and Resume disabled; paused: the opposite. `until`: the end of
  // a timed pause (Unix ms), none for a pause until resumed.
  void set_paused(bool paused, std::optional<std::int64_t> until = std::nullopt);
  bool paused() const { return m_paused; }
  // Hears every word of the page on its pause, changed or not.
  void on_report(std::function<void(bool paused, std::optional<std::int64_t> until)> listener) {
    m_listeners.push_back(std::move(listener));
  }
  void set_tooltip(std::string text);
  const std::string& tooltip() const { return m_tooltip; }

 private:
  void apply();

  TrayIcon* m_tray = nullptr;
  bool m_paused = false;
  std::vector<std::function<void(bool, std::optional<std::int64_t>)>> m_listeners;
  std::string m_tooltip;
};

// The longest tooltip the page may set, in bytes of UTF-8: a line or two, not a document.
inline constexpr std::size_t kMaxTooltipBytes = 200;

// set_pause_state {paused: boolean, until: number | null, tooltip?: string} -> null: the page's pause as the
// tray shows it and other programs read it (`until`, the end of a timed pause in Unix milliseconds), and the
// tray icon's tooltip in the page's words ("Watching", "Paused until 14:30"; absent: unchanged, empty: the
// application's name alone). Nothing when `cmd` is another, so the bridge can answer "Command <name> not
// found". It answers the app's own page only, as every command does.
std::optional<Reply> run_tray_command(std::string_view cmd, const json& args, PauseItems& items);

// Creates the menu and the icon, attaches both handlers and registers the icon with `app`, which keeps it
// until the process ends. The first error met, if any; `console` receives the icon handler's lines.
Result<TrayIcon*> build_tray(App& app, std::shared_ptr<Console> console);

// "quit": exit with status 0. "show": show, restore and focus the window `main`. A pause item or "resume":
// the message `tray-menu` {id} to the page of the window `main`. Anything else: nothing. Writes nothing.
void handle_tray_menu_event(App& app, const MenuEvent& event);

// A click of the left button (pressed or released alike) toggles the window `main` (a minimized window counts
// as not shown), with "Tray Left Clicked" and then "Showing window" or "Hiding window" on `console`. Every
// other event is ignored.
void handle_tray_icon_event(TrayIcon& tray, const TrayIconEvent& event, Console& console);

}  // namespace hoonk
