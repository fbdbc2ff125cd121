// The desktop on Linux: GTK 3 for windows and the event loop, WebKitGTK for the page. Main thread, except
// dispatch().
#pragma once

#include <gio/gio.h>

#include "platform/linux/desktop/control_service.h"
#include "platform/linux/desktop/desktop_notifications.h"
#include "platform/linux/desktop/session_instance.h"
#include "platform/linux/gobject_ptr.h"
#include "shell/platform.h"

#include <vector>

#include "shell/platform.h"

namespace hoonk::linux {

// The environment variable that turns off WebKitGTK's DMA-BUF renderer.
inline constexpr const char* kDmabufRendererVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
// Whether prepare_process() set that variable (rather than the user): programs we start must not inherit it.
bool dmabuf_renderer_turned_off_by_us();

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(std::shared_ptr<Console> console) : m_console(std::move(console)) {}
  ~GtkPlatform() override;
  Result<void> init(const AppConfig& config) override;
  Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent& content,
                                                WindowHost& host) override;
  Result<InstanceRole> claim_instance(const std::string& identifier, Handover handover,
                                      std::function<void()> activated) override;
  Result<void> offer_control(ControlTarget& target) override;
  int run_loop() override;
  void quit(int status) override;
  void run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override;
  void dispatch(std::function<void()> task) override;
  void on_display_lost(std::function<void()> ended) override { m_display_lost = std::move(ended); }

  // The desktop services: tray, dialogs, addresses, launch at login, screens, folders
  // (gtk_platform_desktop.cc).
  Result<std::unique_ptr<PlatformTrayIcon>> create_tray_icon(const TrayIconSpec& spec,
                                                             TrayHost& host) override;
  void show_file_dialog(Window* parent, const FileDialogOptions& options, FileDialogDone done) override;
  void show_message_dialog(Window* parent, const MessageDialogOptions& options,
                           MessageDialogDone done) override;
  void open_address(const std::string& address, OpenAddressDone done) override;
  void show_notification(const std::string& tag, const Notification& notification,
                         NotificationActionHandler on_action) override;
  void withdraw_notification(const std::string& tag) override;
  Result<void> set_launch_at_login(const LoginItem& item, bool enabled) override;
  Result<bool> launch_at_login(const LoginItem& item) override;
  Result<std::vector<MonitorInfo>> monitors() override;
  Result<PixelPoint> cursor_position() override;
  Result<std::filesystem::path> executable_path() override;
  Result<std::filesystem::path> base_directory(BaseDirectory directory,
                                               const std::string& identifier) override;

 private:
  std::shared_ptr<Console> m_console;
  // The session bus, connected on first use; null where there is none (said once on standard error).
  GDBusConnection* session_bus();
  GObjectPtr<GDBusConnection> m_session_bus;
  bool m_session_bus_tried = false;
  std::unique_ptr<SessionInstance> m_instance;  // the name this process holds, while it is the one instance
  std::string m_identifier;                     // the name claimed, the application's, from init()
  std::string m_product_name;                   // ditto
  Icon m_notification_image;                    // ditto: the window's icon at the size notifications show
  std::unique_ptr<ControlService> m_control;    // beside the instance's object, once offered
  std::unique_ptr<DesktopNotifications> m_notifications;  // made on the first notification

  int m_status = 0;
  bool m_quit_requested = false;
  std::vector<guint> m_signal_sources;  // SIGTERM, SIGINT
  std::function<void()> m_display_lost;
};

}  // namespace hoonk::linux
