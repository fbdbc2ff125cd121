// What the two Wayland idle sources share: both protocols (ext-idle-notify-v1, and KDE's older
// org_kde_kwin_idle that Sway 1.7 still has instead) give no duration, only "idle" after a timeout of the
// client's choice and "resumed" at the next input. One connection of the source's own, its seat, one such
// notification, and the rule that turns the two events into an idle time (see the .cc).
//
// Threads: create, query and destroy on one thread (the GTK main thread); the connection is separate from
// GTK's and is read only when queried, without blocking.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace hoonk {

class WaylandIdleConnection {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The timeout asked for, and the longest wait for the compositor's answers while setting up.
  static constexpr std::chrono::milliseconds kTimeout{1000};
  static constexpr std::chrono::milliseconds kSetupTimeout{2000};

  // One protocol's side: its manager global and how a notification is asked for and let go. `subscribe`
  // must add a listener that calls idled() and resumed() on the connection it is given.
  struct Protocol {
    const wl_interface* manager;
    wl_proxy* (*subscribe)(wl_proxy* manager, wl_seat* seat, std::uint32_t timeout_ms,
                           WaylandIdleConnection* connection);
    void (*release_notification)(wl_proxy* notification);
    void (*release_manager)(wl_proxy* manager);
    // The newest version of the manager this side speaks; bound at the lower of it and the compositor's.
    std::uint32_t max_version = 1;
  };

  // display_name as in WAYLAND_DISPLAY: a socket name in XDG_RUNTIME_DIR or an absolute path. Fails when it
  // is empty, the compositor cannot be reached, or it offers no seat or not the protocol's manager. clock:
  // steady_clock::now unless a test brings its own.
  static Result<std::unique_ptr<WaylandIdleConnection>> open(const std::string& display_name,
                                                             const Protocol& protocol, Clock clock = {});
  ~WaylandIdleConnection();

  // Reads what the compositor sent, without blocking, and gives the idle time it means.
  Result<std::chrono::nanoseconds> idle_time();

  // For the protocol's listener.
  void idled();
  void resumed();

 private:
  struct Parts;
  explicit WaylandIdleConnection(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> m_parts;

 public:
  // The version the manager was bound at.
  std::uint32_t manager_version() const;
};

}  // namespace hoonk
