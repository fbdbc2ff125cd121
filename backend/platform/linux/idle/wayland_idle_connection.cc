#include "platform/linux/idle/wayland_idle_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

// How a duration comes out of an idle notification.
//
// The compositor never says how long the user has been away. We ask it for one notification with a timeout of
// kTimeout (1 s); it sends "idle" once the seat has had no input for that long and "resumed" at the next
// input. So:
//  - until "idle", the last input was less than kTimeout ago: we report 0, which is exact in whole seconds
//    because kTimeout is one second;
//  - "idle" at time T means the last input was at T - kTimeout, so the idle time is now - T + kTimeout;
//  - "resumed" means input just now: back to 0.
// Why one second: a longer timeout would hide whole seconds we need to report, and a timeout of 0 makes
// compositors send a resumed/idle pair for every input event, a flood on a socket we only read once a
// second.
//
// Limits of this reading:
//  - T is when we read the event, not when the compositor sent it (the event carries no time stamp and we
//    read only when queried). At one query a second the result lags the truth by less than one second and is
//    never ahead of it: an alarm may come one tick late, never early.
//  - The compositor counts from when the notification was created, so input-free time before this source was
//    created is not seen: right after start-up the count starts from 0.
//  - Compositors must not send "idle" while an idle inhibitor is active (for example a video playing in a
//    full-screen window), so the count stays 0 meanwhile.
namespace hoonk {

namespace {

using Steady = std::chrono::steady_clock;

}  // namespace

struct WaylandIdleConnection::Parts {
  Clock clock;
  const Protocol* protocol = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* notification = nullptr;
  std::optional<Steady::time_point> idled_at;

  ~Parts() {
    if (notification) protocol->release_notification(notification);
    if (manager) protocol->release_manager(manager);
    if (seat) wl_seat_destroy(seat);  // bound at version 1, which has no release request
    if (registry) wl_registry_destroy(registry);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                        uint32_t version) {
    auto* self = static_cast<Parts*>(data);
    if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!self->manager && std::strcmp(interface, self->protocol->manager->name) == 0) {
      self->manager = static_cast<wl_proxy*>(
          wl_registry_bind(registry, name, self->protocol->manager, std::min(version, self->protocol->max_version)));
    }
  }
  static void on_global_remove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

  Error lost() const {
    int error = wl_display_get_error(display);
    if (error == EPROTO) {
      const wl_interface* interface = nullptr;
      uint32_t id = 0;
      uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
      return make_error("Wayland protocol error " + std::to_string(code) + " on " +
                        (interface ? interface->name : "unknown interface"));
    }
    return make_error(std::string("Wayland connection lost: ") + std::strerror(error ? error : EPIPE));
  }

  // Sends our pending requests, reads what the compositor has sent (waiting at most timeout_ms for it; 0
  // never blocks) and runs the listeners. The prepare/read/cancel dance is libwayland's safe way to read
  // without blocking.
  Result<void> pump(int timeout_ms) {
    if (wl_display_get_error(display)) return lost();
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return lost();
    }
    // EAGAIN only means the socket is full for now; what is left goes out with the next query.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return lost();
    }
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&p, 1, timeout_ms) > 0) {
      if (wl_display_read_events(display) < 0) return lost();
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) return lost();
    return {};
  }

  // wl_display_roundtrip() with a deadline, so that a compositor that never answers cannot hang start-up.
  Result<void> roundtrip(std::chrono::milliseconds timeout) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    static constexpr wl_callback_listener kDone = {
        [](void* flag, wl_callback*, uint32_t) { *static_cast<bool*>(flag) = true; }};
    wl_callback_add_listener(callback, &kDone, &done);
    auto deadline = Steady::now() + timeout;
    Result<void> result;
    while (!done) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
      if (left.count() <= 0) {
        result = make_error("the Wayland compositor did not answer");
        break;
      }
      result = pump(static_cast<int>(left.count()));
      if (!result) break;
    }
    wl_callback_destroy(callback);
    return result;
  }
};

WaylandIdleConnection::WaylandIdleConnection(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
WaylandIdleConnection::~WaylandIdleConnection() = default;

Result<std::unique_ptr<WaylandIdleConnection>> WaylandIdleConnection::open(const std::string& display_name,
                                                                           const Protocol& protocol,
                                                                           Clock clock) {
  // An empty name would make libwayland fall back to WAYLAND_DISPLAY or "wayland-0" behind our back.
  if (display_name.empty()) return make_error("WAYLAND_DISPLAY is not set");
  auto p = std::make_unique<Parts>();
  p->protocol = &protocol;
  p->clock = clock ? std::move(clock) : Clock(&Steady::now);
  p->display = wl_display_connect(display_name.c_str());
  if (!p->display)
    return make_error("cannot connect to Wayland display " + display_name + ": " + std::strerror(errno));

  p->registry = wl_display_get_registry(p->display);
  wl_registry_add_listener(p->registry, &Parts::kRegistryListener, p.get());
  if (auto r = p->roundtrip(kSetupTimeout); !r) return forward_error(r);
  if (!p->manager) return make_error(std::string("the compositor does not offer ") + protocol.manager->name);
  if (!p->seat) return make_error("the compositor offers no seat");

  std::unique_ptr<WaylandIdleConnection> connection(new WaylandIdleConnection(std::move(p)));
  Parts& parts = *connection->m_parts;
  parts.notification = protocol.subscribe(parts.manager, parts.seat,
                                          static_cast<std::uint32_t>(kTimeout.count()), connection.get());
  // A second round trip proves the compositor took the request without a protocol error.
  if (auto r = parts.roundtrip(kSetupTimeout); !r) return forward_error(r);
  return connection;
}

std::uint32_t WaylandIdleConnection::manager_version() const { return wl_proxy_get_version(m_parts->manager); }

void WaylandIdleConnection::idled() { m_parts->idled_at = m_parts->clock(); }
void WaylandIdleConnection::resumed() { m_parts->idled_at.reset(); }

Result<std::chrono::nanoseconds> WaylandIdleConnection::idle_time() {
  Parts& p = *m_parts;
  if (auto r = p.pump(0); !r) return forward_error(r);
  if (!p.idled_at) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(p.clock() - *p.idled_at + kTimeout);
}

}  // namespace hoonk
