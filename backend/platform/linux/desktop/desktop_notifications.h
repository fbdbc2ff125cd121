// Desktop notifications through org.freedesktop.Notifications on the session bus, every call asynchronous.
// One notification per tag: a new one under the same tag replaces the one still up. Actions are offered only
// where the server says it takes them (its capabilities), and an action is believed only from the server
// that holds the name, for a notification this object showed. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "platform/linux/dbus/followed_service.h"
#include "platform/linux/gobject_ptr.h"
#include "shell/config.h"
#include "shell/desktop.h"

namespace hoonk::linux {

class DesktopNotifications {
 public:
  // `bus` may be null (no session bus): nothing is shown, and that is said once on `console`. `app_name`,
  // `app_icon` (a themed icon's name or file, or empty), `image` (pixels sent as the image-data hint where no
  // icon file can be named; none: width 0) and `desktop_entry` (the desktop file's id, which servers use for
  // the icon and for grouping) go with every notification.
  DesktopNotifications(GDBusConnection* bus, std::string app_name, std::string app_icon, Icon image,
                       std::string desktop_entry, std::shared_ptr<Console> console);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void show(const std::string& tag, const Notification& notification, NotificationActionHandler on_action);
  void withdraw(const std::string& tag);

  static constexpr const char* kName = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";

 private:
  struct Shown {
    std::uint32_t id = 0;   // the server's id while it is up; 0 while none is (or its Notify is on its way)
    bool sending = false;   // a Notify is on its way
    std::optional<Notification> next;  // asked for while a Notify was on its way: sent once its id is known
    bool withdraw = false;  // asked to go while a Notify was on its way
    NotificationActionHandler on_action;
    NotificationActionHandler next_action;
  };

  void ask_capabilities();
  void send_next(const std::string& tag, Shown& shown);
  void send(const std::string& tag, const Notification& notification);
  void close(std::uint32_t id);
  void unavailable(const std::string& why);
  Shown* find(std::uint32_t id, std::string* tag = nullptr);

  void on_signal(const std::string& sender, const std::string& signal, GVariant* parameters);
  void on_server_gone();

  GObjectPtr<GDBusConnection> m_bus;
  std::string m_app_name;
  std::string m_app_icon;
  Icon m_image;
  std::string m_desktop_entry;
  std::shared_ptr<Console> m_console;
  GObjectPtr<GCancellable> m_cancellable;
  std::unique_ptr<FollowedService> m_server;  // who holds kName, and its signals

  std::optional<bool> m_actions;  // whether the server takes actions; unknown until it has said
  bool m_asking = false;
  // Asked for before the capabilities were known, in order.
  std::vector<std::pair<std::string, Notification>> m_waiting;
  std::map<std::string, Shown> m_shown;
  bool m_said_unavailable = false;
};

}  // namespace hoonk::linux
