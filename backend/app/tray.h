// The tray icon: the application's default window icon with a menu of Show, the pause items (Pause for 30
// minutes, Pause for 1 hour, Pause until tomorrow, Resume) and Quit. A left click on the icon shows or hides
// the window `main`; Show shows it; Quit ends the application with status 0; a pause item is the page's
// business: the page hears `tray-menu` {id}, decides, and says with set_state what Hoonk is doing; the icon,
// its tooltip and Resume follow that state. How the menu opens is the desktop's business. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/console.h"
#include "shell/app.h"
#include "shell/control.h"
#include "shell/invoke.h"

namespace hoonk {

// The ids of the menu's pause items, in their order.
inline constexpr const char* kPauseItemIds[] = {"pause-30m", "pause-1h", "pause-tomorrow"};
inline constexpr const char* kResumeItemId = "resume";

// What Hoonk is doing as the tray shows it: the picture (paused, quiet or the application's own), a call for
// attention while an alarm sounds, the tooltip in the user's words, and Resume choosable only while paused (the
// pause items always are: a new choice replaces the pause). The page's word, kept here because the page may speak
// before the tray exists, and applied to the tray once it does.
class TrayState {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix ms, for the words of a time ("until 14:30")
  explicit TrayState(Clock now = system_now_ms) : m_now(std::move(now)) {}
  // The tray lives until the process ends.
  void attach(TrayIcon& tray);
  void set_state(const ControlState& state);
  const ControlState& state() const { return m_state; }
  bool paused() const { return m_state.paused; }
  // Hears every word of the page on its state, changed or not.
  void on_report(std::function<void(const ControlState&)> listener) { m_listeners.push_back(std::move(listener)); }
  static std::int64_t system_now_ms();

 private:
  void apply();

  Clock m_now;
  TrayIcon* m_tray = nullptr;
  ControlState m_state;
  std::vector<std::function<void(const ControlState&)>> m_listeners;
};

// The most characters of the tooltip a tray draws: a long application name or reason is cut there, with an
// ellipsis; the whole text stays readable on D-Bus and the command line.
inline constexpr std::size_t kTooltipChars = 120;

// set_state -> null: what Hoonk is doing, as the page decided it, in kinds, ids, names, instants and counts:
//   {state: "watching", threshold, repeat}
//   {state: "sounding", threshold, alarm, limit: number | null}
//   {state: "quiet", threshold, reason: {kind: "call" | "inhibitor" | "fullscreen" | "locked" | "dnd",
//                                        appId?, appName?, detail?}
//                                     | {kind: "outside-hours", until: number | null} | {kind: "repeat-limit", count}}
//   {state: "paused", threshold, until: number | null}
// Instants in Unix ms. Texts of any length are taken. Nothing when `cmd` is another, so the bridge can answer
// "Command <name> not found". It answers the app's own page only, as every command does.
std::optional<Reply> run_tray_command(std::string_view cmd, const json& args, TrayState& tray_state);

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
