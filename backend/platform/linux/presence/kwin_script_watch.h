// Whether the window with focus is full screen on KDE Plasma's Wayland session. KWin gives its window list
// (org_kde_plasma_window_management) to its own shell only, but runs scripts that any application of the
// session loads over D-Bus (org.kde.KWin, /Scripting): ours (kwin_full_screen.js, compiled in) follows the
// active window and calls our Report(b full_screen, s app_id) on each change. Only KWin's own bus name may
// report; anyone else is refused. KWin restarting (or coming after us) loads the script again; finish()
// unloads it, as the script would otherwise call a Hoonk that has gone for the rest of the session.
//
// The script is written to a fresh 0700 folder of our own in the user's runtime folder for KWin to read, and
// removed with it at the end: nothing an outsider controls is ever loaded. Nothing is polled.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "commands/presence_monitor.h"
#include "platform/linux/dbus/bus_connection.h"
#include "platform/linux/dbus/dbus_call.h"

namespace hoonk::linux {

class KWinScriptWatch final : public PresenceSignal {
 public:
  static constexpr std::string_view kName = "a full-screen window has focus (KWin script)";
  // Where the script reports, on our own bus connection.
  static constexpr char kPath[] = "/io/github/hoonk/Hoonk/FullScreen";
  static constexpr char kInterface[] = "io.github.hoonk.Hoonk.FullScreen";
  // The script's name inside KWin; a Hoonk that crashed left one of this name, unloaded before ours loads.
  static constexpr char kPluginName[] = "hoonk-full-screen";
  // kwin_full_screen.js.
  static const char kScript[];

  using OwnApp = std::function<bool(const std::string& app_id)>;
  using AppName = std::function<std::string(const std::string& app_id)>;

  // bus_address: the session bus, as DBUS_SESSION_BUS_ADDRESS holds it. runtime_dir: the user's runtime
  // folder, where the script's folder is made. Failures (no bus, KWin refusing the script) go to `console`.
  KWinScriptWatch(const std::string& bus_address, const std::string& runtime_dir, OwnApp own,
                  AppName app_name, std::shared_ptr<Console> console);
  ~KWinScriptWatch() override;
  KWinScriptWatch(const KWinScriptWatch&) = delete;
  KWinScriptWatch& operator=(const KWinScriptWatch&) = delete;

  std::string_view name() const override { return kName; }
  bool active() const override { return m_holding; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  std::vector<PresenceReason> reasons() const override;
  void finish() override;

 private:
  void on_bus(GDBusConnection* bus);
  void on_kwin(const std::string& owner);
  void on_kwin_gone();
  Result<std::string> write_script(const std::string& bus_name);
  DBusMethod scripting(const char* method) const;
  void load();
  void load_script(const std::string& script);
  void start_script();
  void report(bool full_screen, const std::string& app_id);
  void settle(bool holding, const std::string& app_id);
  void fail(const std::string& why);

  std::string m_runtime_dir;
  OwnApp m_own;
  AppName m_app_name;
  std::shared_ptr<Console> m_console;
  std::function<void()> m_changed;
  std::unique_ptr<BusConnection> m_connection;
  unsigned m_object = 0;      // our Report object on the bus
  unsigned m_kwin_watch = 0;  // follows org.kde.KWin
  std::string m_kwin;         // KWin's unique name while it runs: the only sender heard
  std::string m_script_dir;   // our folder, once made
  std::string m_script_path;
  DBusQuestion m_loading;
  bool m_loaded = false;
  bool m_holding = false;
  std::string m_app_id;
  std::string m_app_title;
};

}  // namespace hoonk::linux
