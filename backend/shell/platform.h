// The seam between the GUI-free shell and the desktop it runs on. Exactly one platform folder (chosen by CMake)
// defines create_platform(); nothing else in the core knows which desktop it is on.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/result.h"
#include "shell/assets.h"
#include "shell/config.h"
#include "shell/control.h"
#include "shell/desktop.h"
#include "shell/invoke.h"
#include "shell/tray.h"
#include "shell/window.h"

namespace hoonk {

// What a platform window reports back to the core. Main thread.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void on_window_event(Window& window, WindowEvent& event) = 0;
  virtual void on_invoke(Window& window, const InvokeSource& source, std::string_view message_json,
                         Responder responder) = 0;
};

// Where a window's page comes from.
struct PageContent {
  const AssetTable* assets = nullptr;         // the built-in assets, served on the app's private scheme
  std::optional<std::string> dev_server_url;  // development builds only
  // What the application hands code of its own that the platform runs in the page's process, as it is: the
  // shell does not read it. Empty: no such code is loaded.
  std::vector<std::uint8_t> page_process_setup;
  // The page's language, a BCP 47 tag: what the page sees as navigator.language and what Intl formats for.
  // Empty: the web engine's own default.
  std::string language;
};

// Whether this process is the one instance of the application in the user's session (see claim_instance).
enum class InstanceRole {
  Primary,    // this process is the instance; later starts hand over to it
  Secondary,  // another process is; it was asked to show itself unless the handover was Quiet
  // Another process is, but it did not answer when asked to show itself (it is busy or hung). This process
  // must end all the same: two instances would mean two trays, two alarms and two writers of one file.
  Unanswered,
  Alone,  // the session offers no way to tell (no session bus); this run goes on as if it were the only one
};
// What a later start asks of the running instance.
enum class Handover { Show, Quiet };

class Platform {
 public:
  virtual ~Platform() = default;

  // Connects to the desktop as the application `config` describes (its identifier is the name desktops know
  // it by, the id of its installed desktop file). Main thread, once, before anything else.
  virtual Result<void> init(const AppConfig& config) = 0;
  // Creates a window with its web view and starts loading its page. Main thread.
  virtual Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent& content,
                                                        WindowHost& host) = 0;
  // Claims the application's `identifier` in the user's session, before any window exists. Primary: from now
  // on `activated` runs on the main thread, inside the event loop, whenever a later start hands over with
  // Show. Secondary: the running instance was told `handover`; this process should end. Unanswered: the name
  // is taken, but its owner did not answer; this process should end with a failure. An error only when the
  // session could not say whether the name is taken. Main thread, once, before init() (a later start needs no
  // desktop).
  virtual Result<InstanceRole> claim_instance(const std::string& identifier, Handover handover,
                                              std::function<void()> activated) = 0;
  // Offers `target` to other programs of the user's session, under the identifier this process claimed as
  // the Primary instance, for as long as the platform lives; `target` must live as long. An error where the
  // session offers no way (no session bus) or this process is not the one instance. Main thread, once.
  virtual Result<void> offer_control(ControlTarget& target) = 0;
  // Runs the event loop until quit(); returns the exit status. Main thread.
  virtual int run_loop() = 0;
  // Asks the loop to end with `status`. Main thread.
  virtual void quit(int status) = 0;
  // After the loop ended: runs it a little longer, until `done` says so or `limit` has passed, so that a last
  // exchange with the page (its final report) can complete. quit() does not end this. Main thread.
  virtual void run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
  // Runs `task` on the main thread, soon, inside the loop. Callable from any thread: the one way for a worker
  // thread (the settings writer) to reach the main thread.
  virtual void dispatch(std::function<void()> task) = 0;
  // What to do when the connection to the display is lost (the X server ended: the session is over). The
  // loop cannot go on, so `ended` runs at once on the main thread, wherever it was, and must end the process;
  // if it returns, the process ends with status 1. Main thread, before init().
  virtual void on_display_lost(std::function<void()> ended) = 0;

  // The desktop services of the shell. Main thread. The asynchronous ones call `done` exactly once, later, on
  // the main thread; a platform that cannot do one says so through `done` or its result.

  // Puts an icon in the tray for as long as the returned object lives. Where no tray is available the icon is
  // still returned (a tray may appear later); the platform says so on standard error.
  virtual Result<std::unique_ptr<PlatformTrayIcon>> create_tray_icon(const TrayIconSpec& spec,
                                                                     TrayHost& host) = 0;
  // Shows a file chooser, modal to `parent` when one is given, without blocking the event loop.
  virtual void show_file_dialog(Window* parent, const FileDialogOptions& options, FileDialogDone done) = 0;
  virtual void show_message_dialog(Window* parent, const MessageDialogOptions& options,
                                   MessageDialogDone done) = 0;
  // Hands `address` to the desktop's default handler for its scheme. The caller has checked the scheme.
  virtual void open_address(const std::string& address, OpenAddressDone done) = 0;
  // Shows `notification` as the application's one notification under `tag`, replacing the one shown under
  // that tag before if it is still up. The action the user chooses reaches `on_action`. Where the desktop
  // shows no notifications, standard error says so once and nothing else happens.
  virtual void show_notification(const std::string& tag, const Notification& notification,
                                 NotificationActionHandler on_action) = 0;
  // Takes the notification shown under `tag` away, if it is still up; nothing otherwise.
  virtual void withdraw_notification(const std::string& tag) = 0;
  virtual Result<void> set_launch_at_login(const LoginItem& item, bool enabled) = 0;
  virtual Result<bool> launch_at_login(const LoginItem& item) = 0;
  virtual Result<std::vector<MonitorInfo>> monitors() = 0;
  virtual Result<PixelPoint> cursor_position() = 0;
  // The running executable, absolute.
  virtual Result<std::filesystem::path> executable_path() = 0;
  // A well-known folder; the application's own (AppConfig, AppData, AppLocalData, AppCache) end in a folder
  // named `identifier`.
  virtual Result<std::filesystem::path> base_directory(BaseDirectory directory,
                                                       const std::string& identifier) = 0;
};

// `console` takes the platform's own notices (one line each, on standard error).
std::unique_ptr<Platform> create_platform(std::shared_ptr<Console> console);

// Settles the process before anything else runs: called first thing in main, while the process still has one
// thread (the environment may be changed only then). The locale is left to use_ui_language() (translate.h),
// which the application calls next.
void prepare_process();

// The folder of the compiled message catalogs that belong to this executable; empty: the system's own.
std::filesystem::path catalog_directory();

}  // namespace hoonk
