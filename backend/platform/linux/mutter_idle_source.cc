#include "platform/linux/mutter_idle_source.h"

#include <gio/gio.h>

#include <limits>

namespace hoonk {

namespace {

struct FreeError {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, FreeError>;

struct FreeString {
  void operator()(gchar* s) const { g_free(s); }
};

// Keeps the reply short and readable: "The name org.gnome.Mutter.IdleMonitor was not provided by any .service
// files" is what the bus says when Mutter is not there.
std::string reason(const char* what, GError* error) {
  std::string text = what;
  if (error) {
    ErrorPtr owned(error);
    g_dbus_error_strip_remote_error(error);
    text += ": ";
    text += error->message;
  }
  return text;
}

}  // namespace

Result<std::unique_ptr<MutterIdleSource>> MutterIdleSource::create(const std::string& bus_address) {
  GError* error = nullptr;
  std::unique_ptr<gchar, FreeString> address;
  if (bus_address.empty()) {
    address.reset(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!address) return make_error(reason("no session bus", error));
  } else {
    address.reset(g_strdup(bus_address.c_str()));
  }
  // A connection of our own rather than GLib's shared one: the shared one ends the process when the bus goes
  // away (exit-on-close), and ours must only fail its queries.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) return make_error(reason("cannot connect to the session bus", error));

  std::unique_ptr<MutterIdleSource> source(new MutterIdleSource(connection));
  if (auto first = source->idle_time(); !first) return make_error(first.error());
  return source;
}

MutterIdleSource::~MutterIdleSource() {
  g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
  g_object_unref(m_connection);
}

Result<std::chrono::nanoseconds> MutterIdleSource::idle_time() {
  GError* error = nullptr;
  // NO_AUTO_START: nothing should be launched for us; without an owner the bus answers at once with an error.
  GVariant* reply = g_dbus_connection_call_sync(
      m_connection, kBusName, kObjectPath, kInterface, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kCallTimeout.count()), nullptr, &error);
  if (!reply) return make_error(reason("GetIdletime failed", error));
  guint64 ms = 0;
  g_variant_get(reply, "(t)", &ms);
  g_variant_unref(reply);
  constexpr auto kMaxMs =
      static_cast<guint64>(std::numeric_limits<std::chrono::nanoseconds::rep>::max() / 1'000'000);
  if (ms > kMaxMs) return make_error("GetIdletime answered an impossible " + std::to_string(ms) + " ms");
  return std::chrono::nanoseconds(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

}  // namespace hoonk
