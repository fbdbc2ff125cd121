/*
 * Wraps GLib's signal subscriptions and name watches in objects that end them on destruction.
 * GLib's callbacks never get a pointer to the owning object, only to a separately allocated
 * Handler or Watch, which GLib deletes through the destroy function given at registration. The
 * owner clears the alive flag there before it lets go, and each callback checks the flag first.
 * FollowedService combines a name watch with an optional subscription whose sender is the same
 * name.
 */
#include "platform/linux/dbus/followed_service.h"

#include <utility>

namespace hoonk::linux {

namespace {

// Null is GLib's "match anything"; an empty string is not. The pointer is good only as long as
// text is.
const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

// GLib calls nothing of a subscription once it is ended, and frees this when it lets go; `alive` is there for
// a callback GLib had already queued when the owner went.
struct BusSignalSubscription::Handler {
  OnSignal on_signal;
  bool alive = true;
};

BusSignalSubscription::BusSignalSubscription(GDBusConnection* bus, const Match& match, OnSignal on_signal)
    : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))), m_handler(new Handler{std::move(on_signal)}) {
  m_id = g_dbus_connection_signal_subscribe(
      bus, or_null(match.sender), or_null(match.interface), or_null(match.member), or_null(match.object_path),
      or_null(match.arg0), G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char* sender, const char*, const char*, const char* signal, GVariant* parameters,
         gpointer data) {
        auto* handler = static_cast<Handler*>(data);
        // A message need not carry a sender, as on a peer-to-peer connection; on_signal then gets
        // an empty string.
        if (handler->alive && handler->on_signal) handler->on_signal(sender ? sender : "", signal, parameters);
      },
      m_handler, [](gpointer data) { delete static_cast<Handler*>(data); });
}

BusSignalSubscription::~BusSignalSubscription() {
  // Before unsubscribing, since GLib may free the handler from then on.
  m_handler->alive = false;
  g_dbus_connection_signal_unsubscribe(m_bus, m_id);
  // Last, because unsubscribing still needs the connection.
  g_object_unref(m_bus);
}

// The current owner is kept here rather than in FollowedService, since this is what the callbacks
// can reach.
struct FollowedService::Watch {
  Handlers handlers;
  std::string owner;
  bool alive = true;
};

FollowedService::FollowedService(GDBusConnection* bus, const std::string& name, Handlers handlers,
                                 std::optional<Signals> signals) {
  if (signals) {
    // Only the name's owner speaks for the service: GDBus follows the owner of a well-known sender.
    auto on_signal = handlers.on_signal;
    m_signals = std::make_unique<BusSignalSubscription>(
        bus,
        BusSignalSubscription::Match{name, signals->interface, signals->member, signals->object_path,
                                     signals->arg0},
        std::move(on_signal));
  }
  m_watch = new Watch{std::move(handlers)};
  m_id = g_bus_watch_name_on_connection(
      bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char* owner, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        if (!watch->alive) return;
        // Stored before appeared is called, so owner() already gives the new name inside it;
        // vanished likewise finds it empty.
        watch->owner = owner;
        if (watch->handlers.appeared) watch->handlers.appeared(watch->owner);
      },
      [](GDBusConnection*, const char*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        if (!watch->alive) return;
        watch->owner.clear();
        if (watch->handlers.vanished) watch->handlers.vanished();
      },
      m_watch, [](gpointer data) { delete static_cast<Watch*>(data); });
}

FollowedService::~FollowedService() {
  // The flag goes first here too, as unwatching may lead GLib to free the Watch.
  m_watch->alive = false;
  g_bus_unwatch_name(m_id);
  m_signals.reset();
}

// The reference is into the Watch: it changes as the name changes hands and ends with this object,
// so copy it to keep a value.
const std::string& FollowedService::owner() const { return m_watch->owner; }

}  // namespace hoonk::linux
