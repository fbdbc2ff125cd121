#include "platform/linux/presence/dbus_inhibitor_watch.h"

#include <gio/gio.h>

namespace hoonk::linux {

namespace {

// A session service that hangs must not leave a question open forever; the next change asks again.
constexpr int kCallTimeoutMs = 5000;

bool cancelled(GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

InhibitorService gnome_session_inhibitors() {
  return {"GNOME session manager",
          "org.gnome.SessionManager",
          "/org/gnome/SessionManager",
          "org.gnome.SessionManager",
          "IsInhibited",
          8};
}

InhibitorService kde_screen_inhibitors() {
  return {"KDE power management",
          "org.kde.Solid.PowerManagement.PolicyAgent",
          "/org/kde/Solid/PowerManagement/PolicyAgent",
          "org.kde.Solid.PowerManagement.PolicyAgent",
          "HasInhibition",
          4};
}

struct DBusInhibitorWatch::Watched {
  DBusInhibitorWatch* owner = nullptr;
  InhibitorService service;
  unsigned name_watch = 0;
  unsigned subscription = 0;
  GCancellable* question = nullptr;  // the call in flight, if any; owned
  bool inhibited = false;

  void cancel_question() {
    if (!question) return;
    g_cancellable_cancel(question);
    g_object_unref(question);
    question = nullptr;
  }
};

DBusInhibitorWatch::DBusInhibitorWatch(std::vector<InhibitorService> services) {
  m_name = "an application inhibits idle (";
  for (auto& service : services) {
    if (!m_watched.empty()) m_name += ", ";
    m_name += service.label;
    auto watched = std::make_unique<Watched>();
    watched->owner = this;
    watched->service = std::move(service);
    m_watched.push_back(std::move(watched));
  }
  m_name += ")";
}

Result<std::unique_ptr<DBusInhibitorWatch>> DBusInhibitorWatch::create(
    const std::string& bus_address, std::vector<InhibitorService> services) {
  if (bus_address.empty()) return make_error("no session bus address");
  std::unique_ptr<DBusInhibitorWatch> watch(new DBusInhibitorWatch(std::move(services)));
  watch->m_connecting = g_cancellable_new();
  // A connection of our own: GLib's shared one ends the process when the bus goes away, and other parts of
  // the program decide that for theirs.
  g_dbus_connection_new_for_address(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, watch->m_connecting, &DBusInhibitorWatch::on_connected, watch.get());
  return watch;
}

DBusInhibitorWatch::~DBusInhibitorWatch() {
  // Every callback still on its way sees its cancellable cancelled and touches nothing of ours.
  g_cancellable_cancel(m_connecting);
  g_object_unref(m_connecting);
  for (auto& watched : m_watched) {
    watched->cancel_question();
    if (watched->name_watch) g_bus_unwatch_name(watched->name_watch);
    if (watched->subscription) g_dbus_connection_signal_unsubscribe(m_connection, watched->subscription);
  }
  if (m_connection) {
    g_signal_handler_disconnect(m_connection, m_closed_handler);
    g_dbus_connection_close(m_connection, nullptr, nullptr, nullptr);
    g_object_unref(m_connection);
  }
}

bool DBusInhibitorWatch::active() const {
  for (const auto& watched : m_watched)
    if (watched->inhibited) return true;
  return false;
}

void DBusInhibitorWatch::on_connected(GObject*, GAsyncResult* result, void* self) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  if (!connection) {
    // Cancelled means the watch is gone. Otherwise there is no session bus to ask, and nothing inhibits.
    g_error_free(error);
    return;
  }
  auto* watch = static_cast<DBusInhibitorWatch*>(self);
  watch->m_connection = connection;
  watch->m_closed_handler =
      g_signal_connect(connection, "closed", G_CALLBACK(&DBusInhibitorWatch::on_closed), watch);
  for (auto& watched : watch->m_watched) watch->start_watching(*watched);
}

void DBusInhibitorWatch::on_closed(GDBusConnection*, int, void*, void* self) {
  // The session bus is gone: so are the inhibitors it carried.
  auto* watch = static_cast<DBusInhibitorWatch*>(self);
  for (auto& watched : watch->m_watched) {
    watched->cancel_question();
    watch->settle(*watched, false);
  }
}

void DBusInhibitorWatch::start_watching(Watched& watched) {
  const auto& s = watched.service;
  // Any signal of the service's interface may mean its inhibitors changed; asking again is cheap and each
  // desktop names its signals differently.
  watched.subscription = g_dbus_connection_signal_subscribe(
      m_connection, s.bus_name.c_str(), s.interface.c_str(), nullptr, s.object_path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer data) {
        auto* w = static_cast<Watched*>(data);
        w->owner->ask(*w);
      },
      &watched, nullptr);
  // Called at once with the current owner or its absence, then on every change.
  watched.name_watch = g_bus_watch_name_on_connection(
      m_connection, s.bus_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer data) {
        auto* w = static_cast<Watched*>(data);
        w->owner->ask(*w);
      },
      [](GDBusConnection*, const char*, gpointer data) {
        auto* w = static_cast<Watched*>(data);
        w->cancel_question();
        w->owner->settle(*w, false);
      },
      &watched, nullptr);
}

void DBusInhibitorWatch::ask(Watched& watched) {
  // Only the latest answer counts: an earlier question still open is dropped.
  watched.cancel_question();
  watched.question = g_cancellable_new();
  const auto& s = watched.service;
  g_dbus_connection_call(
      m_connection, s.bus_name.c_str(), s.object_path.c_str(), s.interface.c_str(), s.method.c_str(),
      g_variant_new("(u)", s.flags), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
      watched.question,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
          bool gone = cancelled(error);
          g_error_free(error);
          // A cancelled question belongs to a watch or an answer that no longer matters: touch nothing.
          if (gone) return;
          // A service that cannot answer (an old version, a time-out) is taken as not inhibiting.
          auto* w = static_cast<Watched*>(data);
          w->owner->settle(*w, false);
          return;
        }
        gboolean inhibited = FALSE;
        g_variant_get(reply, "(b)", &inhibited);
        g_variant_unref(reply);
        auto* w = static_cast<Watched*>(data);
        w->owner->settle(*w, inhibited);
      },
      &watched);
}

void DBusInhibitorWatch::settle(Watched& watched, bool inhibited) {
  bool before = active();
  watched.inhibited = inhibited;
  if (active() != before && m_changed) m_changed();
}

}  // namespace hoonk::linux
