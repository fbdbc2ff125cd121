/*
 * Fits ext-idle-notify-v1 to the shared WaylandIdleConnection by handing it a table of functions
 * for this protocol. create() opens the connection with that table; the notification is requested
 * through it, and the compositor's events come back through the listener as idled() and resumed()
 * calls on the connection.
 */
#include "platform/linux/idle/ext_idle_notify_source.h"

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"

namespace hoonk {

namespace {

// The entries stand in the protocol's event order, idled before resumed. libwayland keeps the
// pointer and not a copy, so the table has static storage.
constexpr ext_idle_notification_v1_listener kListener = {
    [](void* data, ext_idle_notification_v1*) { static_cast<WaylandIdleConnection*>(data)->idled(); },
    [](void* data, ext_idle_notification_v1*) { static_cast<WaylandIdleConnection*>(data)->resumed(); },
};

const WaylandIdleConnection::Protocol kProtocol = {
    &ext_idle_notifier_v1_interface,
    [](wl_proxy* manager, wl_seat* seat, std::uint32_t timeout_ms, WaylandIdleConnection* connection) {
      auto* notifier = reinterpret_cast<ext_idle_notifier_v1*>(manager);
      // Version 2 offers notifications of input alone, which no application's idle inhibitor holds back:
      // Hoonk applies its own rules (and the user's ignore list) to inhibitors on top.
      auto* notification =
          wl_proxy_get_version(manager) >= EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
              ? ext_idle_notifier_v1_get_input_idle_notification(notifier, timeout_ms, seat)
              : ext_idle_notifier_v1_get_idle_notification(notifier, timeout_ms, seat);
      // The connection comes back as data in each event, so it must outlive the notification.
      ext_idle_notification_v1_add_listener(notification, &kListener, connection);
      return reinterpret_cast<wl_proxy*>(notification);
    },
    [](wl_proxy* notification) {
      ext_idle_notification_v1_destroy(reinterpret_cast<ext_idle_notification_v1*>(notification));
    },
    [](wl_proxy* manager) { ext_idle_notifier_v1_destroy(reinterpret_cast<ext_idle_notifier_v1*>(manager)); },
    2,
};

}  // namespace

// A failed open is forwarded, so the caller learns why no source exists.
Result<std::unique_ptr<ExtIdleNotifySource>> ExtIdleNotifySource::create(const std::string& display_name,
                                                                         Clock clock) {
  auto connection = WaylandIdleConnection::open(display_name, kProtocol, std::move(clock));
  if (!connection) return forward_error(connection);
  return std::unique_ptr<ExtIdleNotifySource>(new ExtIdleNotifySource(std::move(connection).value()));
}

}  // namespace hoonk
