// Idle time on Wayland compositors that offer ext-idle-notify-v1 (KDE Plasma 5.27+, Sway 1.8+, Hyprland,
// labwc and other wlroots compositors). The protocol gives no duration, only two events; see the .cc for how
// a duration is derived from them and how precise it is.
//
// No thread of its own: each query reads whatever the compositor has sent since the last one, without
// blocking.
//
// Threads: create and query on one thread (the GTK main thread); the Wayland connection is this object's own,
// separate from GTK's.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "commands/idle_source.h"

namespace hoonk {

class ExtIdleNotifySource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "Wayland ext-idle-notify-v1";
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The idle timeout we ask the compositor for.
  static constexpr std::chrono::milliseconds kTimeout{1000};
  // Longest wait for the compositor's answers while setting up.
  static constexpr std::chrono::milliseconds kSetupTimeout{2000};

  // display_name as in WAYLAND_DISPLAY: a socket name in XDG_RUNTIME_DIR or an absolute path. Fails when it
  // is empty, the compositor cannot be reached, or it offers no seat or no ext_idle_notifier_v1. clock:
  // steady_clock::now unless a test brings its own.
  static Result<std::unique_ptr<ExtIdleNotifySource>> create(const std::string& display_name,
                                                             Clock clock = {});
  ~ExtIdleNotifySource() override;

  Result<std::chrono::nanoseconds> idle_time() override;
  std::string_view name() const override { return kName; }

 private:
  // Keeps libwayland's and the generated protocol's headers out of every includer.
  struct Connection;
  explicit ExtIdleNotifySource(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> m_connection;
};

}  // namespace hoonk
