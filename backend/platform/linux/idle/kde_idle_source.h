// Idle time on Wayland compositors that offer KDE's org_kde_kwin_idle but not ext-idle-notify-v1: Sway 1.7
// and other wlroots compositors of its age (Debian 12, Ubuntu 22.04); KWin offers both. Same events and the
// same reading as ExtIdleNotifySource (see wayland_idle_connection.cc): 0 until "idle", then the time since
// it plus the one-second timeout, 0 again at "resumed".
//
// Threads: create and query on one thread (the GTK main thread); the Wayland connection is this object's own,
// separate from GTK's.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "commands/idle_source.h"
#include "platform/linux/idle/wayland_idle_connection.h"

namespace hoonk {

class KdeIdleSource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "Wayland org_kde_kwin_idle";
  using Clock = WaylandIdleConnection::Clock;
  static constexpr auto kTimeout = WaylandIdleConnection::kTimeout;

  // As ExtIdleNotifySource::create, with org_kde_kwin_idle in place of ext_idle_notifier_v1.
  static Result<std::unique_ptr<KdeIdleSource>> create(const std::string& display_name, Clock clock = {});

  Result<std::chrono::nanoseconds> idle_time() override { return m_connection->idle_time(); }
  std::string_view name() const override { return kName; }
  // The compositor's idle notification is held back by every idle inhibitor.
  bool hides_idle_under_inhibitors() const override { return true; }

 private:
  explicit KdeIdleSource(std::unique_ptr<WaylandIdleConnection> connection)
      : m_connection(std::move(connection)) {}
  std::unique_ptr<WaylandIdleConnection> m_connection;
};

}  // namespace hoonk
