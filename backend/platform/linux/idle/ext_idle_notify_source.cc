#include "platform/linux/idle/ext_idle_notify_source.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "ext-idle-notify-v1-client-protocol.h"

// How a duration comes out of ext-idle-notify-v1.
//
// The compositor never says how long the user has been away. We ask it for one notification with a timeout of
// kTimeout (1 s); it sends `idled` once the seat has had no input for that long and `resumed` at the next
// input. So:
//  - until `idled`, the last input was less than kTimeout ago: we report 0, which is exact in whole seconds
//    because kTimeout is one second;
//  - `idled` at time T means the last input was at T - kTimeout, so the idle time is now - T + kTimeout;
//  - `resumed` means input just now: back to 0.
// Why one second: a longer timeout would hide whole seconds we need to report, and a timeout of 0 makes
// compositors send a resumed/idled pair for every input event, a flood on a socket we only read once a
// second.
//
// Limits of this reading:
//  - T is when we read the event, not when the compositor sent it (the event carries no time stamp and we
//    read only when queried). At one query a second the result lags the truth by less than one second and is
//    never ahead of it: an alarm may come one tick late, never early.
//  - The compositor counts from when the notification was created, so input-free time before this source was
//    created is not seen: right after start-up the count starts from 0.
//  - Compositors must not send `idled` while an idle inhibitor is active (for example a video playing in a
//    full-screen window), so the count stays 0 meanwhile.
namespace hoonk {

namespace {

using Steady = std::chrono::steady_clock;

}  // namespace

struct ExtIdleNotifySource::Connection {
  Clock clock;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  ext_idle_notification_v1* notification = nullptr;
  std::optional<Steady::time_point> idled_at;

  ~Connection() {
    if (notification) ext_idle_notification_v1_destroy(notification);
    if (notifier) ext_idle_notifier_v1_destroy(notifier);
    if (seat) wl_seat_destroy(seat);  // bound at version 1, which has no release request
    if (registry) wl_registry_destroy(registry);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  static void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<Connection*>(data);
    if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!self->notifier && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
      self->notifier = static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    }
  }
  static void on_global_remove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

  static void on_idled(void* data, ext_idle_notification_v1*) {
    auto* self = static_cast<Connection*>(data);
    self->idled_at = self->clock();
  }
  static void on_resumed(void* data, ext_idle_notification_v1*) {
    static_cast<Connection*>(data)->idled_at.reset();
  }
  static constexpr ext_idle_notification_v1_listener kNotificationListener = {&on_idled, &on_resumed};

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

ExtIdleNotifySource::ExtIdleNotifySource(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {}
ExtIdleNotifySource::~ExtIdleNotifySource() = default;

Result<std::unique_ptr<ExtIdleNotifySource>> ExtIdleNotifySource::create(const std::string& display_name,
                                                                         Clock clock) {
  // An empty name would make libwayland fall back to WAYLAND_DISPLAY or "wayland-0" behind our back.
  if (display_name.empty()) return make_error("WAYLAND_DISPLAY is not set");
  auto c = std::make_unique<Connection>();
  c->clock = clock ? std::move(clock) : Clock(&Steady::now);
  c->display = wl_display_connect(display_name.c_str());
  if (!c->display)
    return make_error("cannot connect to Wayland display " + display_name + ": " + std::strerror(errno));

  c->registry = wl_display_get_registry(c->display);
  wl_registry_add_listener(c->registry, &Connection::kRegistryListener, c.get());
  if (auto r = c->roundtrip(kSetupTimeout); !r) return forward_error(r);
  if (!c->notifier) return make_error("the compositor does not offer ext_idle_notifier_v1");
  if (!c->seat) return make_error("the compositor offers no seat");

  c->notification = ext_idle_notifier_v1_get_idle_notification(c->notifier, kTimeout.count(), c->seat);
  ext_idle_notification_v1_add_listener(c->notification, &Connection::kNotificationListener, c.get());
  // A second round trip proves the compositor took the request without a protocol error.
  if (auto r = c->roundtrip(kSetupTimeout); !r) return forward_error(r);
  return std::unique_ptr<ExtIdleNotifySource>(new ExtIdleNotifySource(std::move(c)));
}

Result<std::chrono::nanoseconds> ExtIdleNotifySource::idle_time() {
  auto& c = *m_connection;
  if (auto r = c.pump(0); !r) return forward_error(r);
  if (!c.idled_at) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(c.clock() - *c.idled_at + kTimeout);
}

}  // namespace hoonk
