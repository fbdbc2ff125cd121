// Whether the desktop's Do Not Disturb is on: GNOME's `show-banners` of org.gnome.desktop.notifications set to
// false (GSettings, only where the schema is installed, followed by its change signal), KDE Plasma's
// `Inhibited` property of org.freedesktop.Notifications (followed by PropertiesChanged; Plasma turns it on by
// itself while the screen is shared), XFCE's `/do-not-disturb` of the xfconf channel `xfce4-notifyd`
// (followed by xfconf's PropertyChanged). Services that come and go are followed by their names; nothing is
// polled, and nothing here waits for an answer.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "commands/presence_monitor.h"
#include "platform/linux/dbus/bus_connection.h"
#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/dbus/followed_service.h"

typedef struct _GSettings GSettings;

namespace hoonk::linux {

class DoNotDisturbWatch final : public PresenceSignal {
 public:
  // bus_address: the session bus, as DBUS_SESSION_BUS_ADDRESS holds it (empty: only GSettings is read).
  explicit DoNotDisturbWatch(const std::string& bus_address);
  ~DoNotDisturbWatch() override;
  DoNotDisturbWatch(const DoNotDisturbWatch&) = delete;
  DoNotDisturbWatch& operator=(const DoNotDisturbWatch&) = delete;

  std::string_view name() const override { return m_name; }
  bool active() const override { return m_gnome_on || m_plasma_on || m_xfce_on; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  PresenceRule rule() const override { return PresenceRule::DoNotDisturb; }

 private:
  void on_bus(GDBusConnection* bus);
  void read_gnome();
  void ask_plasma();
  void ask_xfce();
  void on_plasma_signal(GVariant* parameters);
  void on_xfce_signal(const std::string& signal, GVariant* parameters);
  void set(bool& which, bool on);

  std::string m_name;
  std::function<void()> m_changed;
  GSettings* m_settings = nullptr;  // owned; null where GNOME's schema is not installed
  unsigned long m_settings_handler = 0;
  std::unique_ptr<BusConnection> m_connection;
  // After the connection, so that they go before it.
  std::unique_ptr<FollowedService> m_plasma;
  std::unique_ptr<FollowedService> m_xfce;
  DBusQuestion m_plasma_question;
  DBusQuestion m_xfce_question;
  bool m_gnome_on = false;
  bool m_plasma_on = false;
  bool m_xfce_on = false;
};

}  // namespace hoonk::linux
