// The desktop services of the GTK platform: tray icons, dialogs, opening addresses, launch at login, screens
// and well-known folders.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "platform/linux/desktop/exe_path.h"
#include "platform/linux/desktop/gtk_dialogs.h"
#include "platform/linux/desktop/resource_dir.h"
#include "platform/linux/desktop/xdg_autostart.h"
#include "platform/linux/gtk_platform.h"
#include "platform/linux/tray/linux_tray_icon.h"
#include "platform/linux/web/web_window.h"

namespace hoonk::linux {

namespace {

// A null parent and a window that is not a WebWindow both come out as null, since dynamic_cast of
// null is null; the dialogs below then get no parent.
GtkWindow* gtk_window_of(Window* window) {
  auto* web_window = dynamic_cast<WebWindow*>(window);
  return web_window ? web_window->gtk_window() : nullptr;
}

// Built afresh for each call, so the environment and the executable's path are read at that
// moment. A missing configuration folder or an unreadable executable path is forwarded as the
// error, before an XdgAutostart exists.
Result<XdgAutostart> xdg_autostart(Platform& platform) {
  auto config_home = xdg_config_home(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!config_home) return forward_error(config_home);
  auto exe = platform.executable_path();
  if (!exe) return forward_error(exe);
  return XdgAutostart(config_home.value(), exe.value());
}

}  // namespace

// Connects on the first call and returns a borrowed pointer, which m_session_bus keeps alive. The
// flag is set before the attempt, so a failure counts as tried too: later calls return null
// without connecting or reporting again.
GDBusConnection* GtkPlatform::session_bus() {
  if (!m_session_bus_tried) {
    m_session_bus_tried = true;
    GError* error = nullptr;
    m_session_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (error) {
      m_console->err(std::string("No session bus (") + error->message +
                     "): a second start cannot find this one, and the tray can only use an XEmbed tray");
      g_error_free(error);
    }
  }
  return m_session_bus.get();
}

// Without a session bus there is nothing to ask about other instances, so the answer is Alone, a
// success and not an error. m_instance then stays null, and offer_control() refuses.
Result<InstanceRole> GtkPlatform::claim_instance(const std::string& identifier, Handover handover,
                                                std::function<void()> activated) {
  GDBusConnection* bus = session_bus();
  if (!bus) return InstanceRole::Alone;
  auto claim = SessionInstance::claim(bus, identifier, handover, std::move(activated));
  if (!claim) return forward_error(claim);
  m_instance = std::move(claim.value().instance);
  m_identifier = identifier;
  return claim.value().role;
}

Result<void> GtkPlatform::offer_control(ControlTarget& target) {
  // m_instance is set only after a claim on a non-null bus, so past this check session_bus()
  // returns that connection and m_identifier is the claimed name.
  if (!m_instance) return make_error("this process does not hold the session's instance name");
  auto service = ControlService::create(session_bus(), m_identifier, SessionInstance::object_path(m_identifier),
                                        target, geteuid());
  if (!service) return forward_error(service);
  m_control = std::move(service).value();
  return {};
}

Result<std::unique_ptr<PlatformTrayIcon>> GtkPlatform::create_tray_icon(const TrayIconSpec& spec,
                                                                        TrayHost& host) {
  // Where the start-up already found no session bus, it has said so, the tray's part included.
  const auto notice = m_session_bus_tried && !m_session_bus ? LinuxTrayIcon::NoBusNotice::AlreadySaid
                                                            : LinuxTrayIcon::NoBusNotice::Say;
  // Before the first session_bus() call the flag is false, so a null m_session_bus alone still
  // gives Say; this function does not call session_bus() itself.
  auto icon = LinuxTrayIcon::create(spec, host, m_console, notice);
  if (!icon) return forward_error(icon);
  return std::unique_ptr<PlatformTrayIcon>(std::move(icon).value());
}

void GtkPlatform::show_notification(const std::string& tag, const Notification& notification,
                                    NotificationActionHandler on_action) {
  // The picture, names and bus are settled once, on the first notification; later calls only pass
  // their own content on.
  if (!m_notifications) {
    // The icon's file where the package installed it (by its path: a server with a theme of its own, as dunst
    // has, may not find a name in hicolor), else the compiled-in pixels.
    std::string icon_file;
    if (GtkIconTheme* theme = gtk_icon_theme_get_default()) {
      if (GtkIconInfo* info =
              gtk_icon_theme_lookup_icon(theme, m_identifier.c_str(), 64, GTK_ICON_LOOKUP_FORCE_SIZE)) {
        // The file name belongs to info, so it is copied before info is released. It can be null
        // for an icon without a file; icon_file then stays empty and the pixels are used.
        if (const gchar* file = gtk_icon_info_get_filename(info)) icon_file = file;
        g_object_unref(info);
      }
    }
    m_notifications = std::make_unique<DesktopNotifications>(
        session_bus(), m_product_name, icon_file, icon_file.empty() ? m_notification_image : Icon{},
        m_identifier, m_console);
  }
  m_notifications->show(tag, notification, std::move(on_action));
}

void GtkPlatform::withdraw_notification(const std::string& tag) {
  // Before the first notification there is nothing to withdraw, and no reason to create the
  // notifier.
  if (m_notifications) m_notifications->withdraw(tag);
}

void GtkPlatform::show_file_dialog(Window* parent, const FileDialogOptions& options, FileDialogDone done) {
  show_file_chooser(gtk_window_of(parent), options, std::move(done));
}

void GtkPlatform::show_message_dialog(Window* parent, const MessageDialogOptions& options,
                                      MessageDialogDone done) {
  show_message_box(gtk_window_of(parent), options, std::move(done));
}

void GtkPlatform::open_address(const std::string& address, OpenAddressDone done) {
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  // Our own tuning of WebKit is no business of the mail client or browser started here.
  if (dmabuf_renderer_turned_off_by_us())
    g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), kDmabufRendererVariable);
  // The launch ends after this function has returned and its callback is a plain function pointer,
  // so done travels in a heap object behind the data pointer. The callback's unique_ptr takes it
  // back and frees it on both outcomes.
  g_app_info_launch_default_for_uri_async(
      address.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<OpenAddressDone> done(static_cast<OpenAddressDone*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          // Copied out first, as freeing the error frees its text.
          std::string message = error->message;
          g_error_free(error);
          return (*done)(make_error("cannot open the address: " + message));
        }
        (*done)({});
      },
      new OpenAddressDone(std::move(done)));
  // Drops the reference this function got; the pending launch holds its own.
  g_object_unref(context);
}

Result<void> GtkPlatform::set_launch_at_login(const LoginItem& item, bool enabled) {
  auto autostart = xdg_autostart(*this);
  if (!autostart) return forward_error(autostart);
  return enabled ? autostart.value().enable(item) : autostart.value().disable(item);
}

Result<bool> GtkPlatform::launch_at_login(const LoginItem& item) {
  auto autostart = xdg_autostart(*this);
  if (!autostart) return forward_error(autostart);
  return autostart.value().is_enabled(item);
}

Result<std::vector<MonitorInfo>> GtkPlatform::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return make_error("no display");
  std::vector<MonitorInfo> monitors;
  // GDK reports positions and sizes in scaled units, so each is multiplied by the monitor's own
  // factor: a 1920x1080 geometry at scale 2 is stored as 3840x2160. A monitor without a model is
  // named by its index counted from 1, so index 0 gives "monitor 1".
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry, work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    monitors.push_back(MonitorInfo{
        .name = model ? model : "monitor " + std::to_string(i + 1),
        .position = {geometry.x * scale, geometry.y * scale},
        .size = {geometry.width * scale, geometry.height * scale},
        .work_area_position = {work_area.x * scale, work_area.y * scale},
        .work_area_size = {work_area.width * scale, work_area.height * scale},
        .scale_factor = static_cast<double>(scale),
        .primary = static_cast<bool>(gdk_monitor_is_primary(monitor)),
    });
  }
  return monitors;
}

Result<PixelPoint> GtkPlatform::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  // A missing display, seat or pointer each leaves pointer null, so one check covers all three.
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return make_error("no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The factor is that of the monitor GDK finds for the point, or 1 if it finds none: x = 500 at
  // scale 2 gives 1000.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PixelPoint{x * scale, y * scale};
}

Result<std::filesystem::path> GtkPlatform::executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error("cannot find the running executable: " + ec.message());
  // create_window(), the login item and the resource folder all use this result, so they agree on
  // one path.
  return installed_executable(path);
}

Result<std::filesystem::path> GtkPlatform::base_directory(BaseDirectory directory,
                                                          const std::string& identifier) {
  // Only the path is built here; no folder is created or checked. With identifier "app", a
  // configuration folder /home/u/.config gives /home/u/.config/app, while Resource, Home and Temp
  // ignore the identifier.
  switch (directory) {
    case BaseDirectory::Resource: {
      auto exe = executable_path();
      if (!exe) return forward_error(exe);
      auto folder = resource_dir_for(exe.value());
      if (!folder) return make_error("the executable has no folder");
      return *folder;
    }
    case BaseDirectory::Home:
      return std::filesystem::path(g_get_home_dir());
    case BaseDirectory::Temp:
      return std::filesystem::path(g_get_tmp_dir());
    case BaseDirectory::AppConfig:
      return std::filesystem::path(g_get_user_config_dir()) / identifier;
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
      return std::filesystem::path(g_get_user_data_dir()) / identifier;
    case BaseDirectory::AppCache:
      return std::filesystem::path(g_get_user_cache_dir()) / identifier;
  }
  return make_error("unknown folder");
}

}  // namespace hoonk::linux
