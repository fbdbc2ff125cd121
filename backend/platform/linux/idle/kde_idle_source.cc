/*
 * Plugs org_kde_kwin_idle into the shared WaylandIdleConnection as a table of calls: the interface
 * to look for, how to ask for a timeout, how to release it and how to drop the manager. create
 * opens a connection with that table and wraps it in the source. The compositor's two events go
 * straight back to the connection, which does the reckoning.
 */
#include "platform/linux/idle/kde_idle_source.h"

#include <wayland-client.h>

#include "kde-idle-client-protocol.h"

namespace hoonk {

namespace {

// libwayland keeps a pointer to this table rather than a copy, so it needs static lifetime.
constexpr org_kde_kwin_idle_timeout_listener kListener = {
    [](void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdleConnection*>(data)->idled(); },
    [](void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdleConnection*>(data)->resumed(); },
};

const WaylandIdleConnection::Protocol kProtocol = {
    &org_kde_kwin_idle_interface,
    [](wl_proxy* manager, wl_seat* seat, std::uint32_t timeout_ms, WaylandIdleConnection* connection) {
      auto* timeout =
          org_kde_kwin_idle_get_idle_timeout(reinterpret_cast<org_kde_kwin_idle*>(manager), seat, timeout_ms);
      // The connection comes back as `data` in both handlers, so it must outlive the timeout.
      org_kde_kwin_idle_timeout_add_listener(timeout, &kListener, connection);
      return reinterpret_cast<wl_proxy*>(timeout);
    },
    [](wl_proxy* timeout) {
      org_kde_kwin_idle_timeout_release(reinterpret_cast<org_kde_kwin_idle_timeout*>(timeout));
    },
    // The manager has no destructor request: only our side of it goes.
    [](wl_proxy* manager) { org_kde_kwin_idle_destroy(reinterpret_cast<org_kde_kwin_idle*>(manager)); },
};

}  // namespace

Result<std::unique_ptr<KdeIdleSource>> KdeIdleSource::create(const std::string& display_name, Clock clock) {
  auto connection = WaylandIdleConnection::open(display_name, kProtocol, std::move(clock));
  if (!connection) return forward_error(connection);
  return std::unique_ptr<KdeIdleSource>(new KdeIdleSource(std::move(connection).value()));
}

}  // namespace hoonk
