// Idle time on Wayland compositors that offer ext-idle-notify-v1 (KDE Plasma 5.27+, Sway 1.8+, Hyprland,
// labwc and other wlroots compositors). Where the compositor offers version 2, its input-idle notification
// is used, which no idle inhibitor holds back. The protocol gives no duration, only two events; see
// wayland_idle_connection.cc for how a duration is derived from them and how precise it is.
//
// No thread of its own: each query reads whatever the compositor has sent since the last one, without
// blocking.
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

class ExtIdleNotifySource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "Wayland ext-idle-notify-v1";
  using Clock = WaylandIdleConnection::Clock;
  static constexpr auto kTimeout = WaylandIdleConnection::kTimeout;
  static constexpr auto kSetupTimeout = WaylandIdleConnection::kSetupTimeout;

  // display_name as in WAYLAND_DISPLAY: a socket name in XDG_RUNTIME_DIR or an absolute path. Fails when it
  // is empty, the compositor cannot be reached, or it offers no seat or no ext_idle_notifier_v1. clock:
  // steady_clock::now unless a test brings its own.
  static Result<std::unique_ptr<ExtIdleNotifySource>> create(const std::string& display_name,
                                                             Clock clock = {});

  Result<std::chrono::nanoseconds> idle_time() override { return m_connection->idle_time(); }
  std::string_view name() const override { return kName; }
  // Version 1's idle notification is held back by every idle inhibitor; version 2's input-idle one is not.
  bool hides_idle_under_inhibitors() const override { return m_connection->manager_version() < 2; }
  // Whether the compositor offers version 2 and its input-idle notification is used.
  bool input_idle() const { return m_connection->manager_version() >= 2; }

 private:
  explicit ExtIdleNotifySource(std::unique_ptr<WaylandIdleConnection> connection)
      : m_connection(std::move(connection)) {}
  std::unique_ptr<WaylandIdleConnection> m_connection;
};

}  // namespace hoonk
