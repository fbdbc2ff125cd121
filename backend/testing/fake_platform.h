// A platform with no desktop: windows are FakeWindows, the loop returns at once with the status asked for,
// and dispatched tasks wait in the log until the test runs them. Tray icons, dialogs, addresses and login
// items are recorded
// in the log; a test answers a dialog or an address through the callbacks kept there.
#pragma once

#include <functional>
#include <map>

#include "shell/platform.h"
#include "testing/fake_window.h"
#include "testing/posted_tasks.h"

namespace hoonk::testing {

class FakePlatform final : public Platform {
 public:
  struct Log {
    std::vector<std::string> created;  // window labels in creation order
    int quit_status = -1;
    WindowHost* host = nullptr;
    std::vector<FakeWindow*> windows;

    struct Tray {
      TrayIconSpec spec;
      TrayHost* host = nullptr;
      bool alive = true;
      std::vector<std::string> enabled_changes;  // "<id> on" / "<id> off", in order
      std::vector<std::string> tooltips;         // as set, in order
      std::vector<std::pair<TrayLook, TrayAttention>> looks;  // as set, in order
    };
    std::vector<std::shared_ptr<Tray>> trays;
    std::optional<std::string> fail_tray;  // create_tray_icon fails with this text

    struct FileDialog {
      Window* parent = nullptr;
      FileDialogOptions options;
      FileDialogDone done;
    };
    std::vector<FileDialog> file_dialogs;
    struct MessageDialog {
      Window* parent = nullptr;
      MessageDialogOptions options;
      MessageDialogDone done;
    };
    std::vector<MessageDialog> message_dialogs;
    std::vector<std::pair<std::string, OpenAddressDone>> opened_addresses;

    struct ShownNotification {
      std::string tag;
      Notification notification;
      NotificationActionHandler on_action;
    };
    std::vector<ShownNotification> notifications;  // in the order shown
    std::vector<std::string> withdrawn;            // tags, in order

    std::map<std::string, LoginItem> login_items;  // by identifier
    std::optional<std::string> fail_login_items;
    std::vector<MonitorInfo> monitors;
    PixelPoint cursor;
    std::filesystem::path executable = "/opt/hoonk/bin/hoonk";
    std::map<BaseDirectory, std::filesystem::path> base_directories;
    InstanceRole instance_role = InstanceRole::Primary;
    std::function<void()> activated;  // what claim_instance was given, for a test to call
    PostedTasks dispatched;           // what dispatch() was given, until the test runs it
    ControlTarget* control = nullptr;  // what offer_control was given
  };
  explicit FakePlatform(Log& log) : m_log(log) {}

  Result<void> init(const AppConfig&) override { return {}; }
  void on_display_lost(std::function<void()>) override {}
  Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent&,
                                                WindowHost& host) override {
    m_log.created.push_back(config.label);
    m_log.host = &host;
    auto window = std::make_unique<FakeWindow>(config.label);
    window->visible = config.visible;
    m_log.windows.push_back(window.get());
    return std::unique_ptr<Window>(std::move(window));
  }
  Result<InstanceRole> claim_instance(const std::string&, Handover,
                                      std::function<void()> activated) override {
    m_log.activated = std::move(activated);
    return m_log.instance_role;
  }
  Result<void> offer_control(ControlTarget& target) override {
    m_log.control = &target;
    return {};
  }
  int run_loop() override { return m_log.quit_status < 0 ? 0 : m_log.quit_status; }
  void quit(int status) override { m_log.quit_status = status; }
  // There is no loop to run: what the test dispatched stays for the test.
  void run_loop_until(const std::function<bool()>&, std::chrono::milliseconds) override {}
  // Tasks wait until the test runs them (run_dispatched()).
  void dispatch(std::function<void()> task) override { m_log.dispatched.post(std::move(task)); }
  Result<std::unique_ptr<PlatformTrayIcon>> create_tray_icon(const TrayIconSpec& spec,
                                                             TrayHost& host) override {
    if (m_log.fail_tray) return make_error(*m_log.fail_tray);
    auto tray = std::make_shared<Log::Tray>(Log::Tray{spec, &host});
    m_log.trays.push_back(tray);
    return std::unique_ptr<PlatformTrayIcon>(std::make_unique<FakeTrayIcon>(tray));
  }
  void show_file_dialog(Window* parent, const FileDialogOptions& options, FileDialogDone done) override {
    m_log.file_dialogs.push_back({parent, options, std::move(done)});
  }
  void show_message_dialog(Window* parent, const MessageDialogOptions& options,
                           MessageDialogDone done) override {
    m_log.message_dialogs.push_back({parent, options, std::move(done)});
  }
  void open_address(const std::string& address, OpenAddressDone done) override {
    m_log.opened_addresses.emplace_back(address, std::move(done));
  }
  void show_notification(const std::string& tag, const Notification& notification,
                         NotificationActionHandler on_action) override {
    m_log.notifications.push_back({tag, notification, std::move(on_action)});
  }
  void withdraw_notification(const std::string& tag) override { m_log.withdrawn.push_back(tag); }
  Result<void> set_launch_at_login(const LoginItem& item, bool enabled) override {
    if (m_log.fail_login_items) return make_error(*m_log.fail_login_items);
    if (enabled)
      m_log.login_items.insert_or_assign(item.identifier, item);
    else
      m_log.login_items.erase(item.identifier);
    return {};
  }
  Result<bool> launch_at_login(const LoginItem& item) override {
    if (m_log.fail_login_items) return make_error(*m_log.fail_login_items);
    return m_log.login_items.contains(item.identifier);
  }
  Result<std::vector<MonitorInfo>> monitors() override { return m_log.monitors; }
  Result<PixelPoint> cursor_position() override { return m_log.cursor; }
  Result<std::filesystem::path> executable_path() override { return m_log.executable; }
  Result<std::filesystem::path> base_directory(BaseDirectory directory,
                                               const std::string& identifier) override {
    auto it = m_log.base_directories.find(directory);
    if (it == m_log.base_directories.end()) return make_error("no such folder here");
    const bool apps_own = directory == BaseDirectory::AppConfig || directory == BaseDirectory::AppData ||
                          directory == BaseDirectory::AppCache || directory == BaseDirectory::AppLocalData;
    return apps_own ? it->second / identifier : it->second;
  }

 private:
  // Marks its record dead when the core lets the icon go.
  struct FakeTrayIcon final : PlatformTrayIcon {
    explicit FakeTrayIcon(std::shared_ptr<Log::Tray> t) : tray(std::move(t)) {}
    ~FakeTrayIcon() override { tray->alive = false; }
    void set_item_enabled(const std::string& id, bool enabled) override {
      tray->enabled_changes.push_back(id + (enabled ? " on" : " off"));
    }
    void set_tooltip(const std::string& text) override { tray->tooltips.push_back(text); }
    void set_look(TrayLook look, TrayAttention attention) override { tray->looks.emplace_back(look, attention); }
    std::shared_ptr<Log::Tray> tray;
  };

  Log& m_log;
};

}  // namespace hoonk::testing
