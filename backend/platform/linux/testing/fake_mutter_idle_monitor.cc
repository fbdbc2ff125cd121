#include "platform/linux/testing/fake_mutter_idle_monitor.h"

#include <gio/gio.h>

#include <future>
#include <vector>

namespace hoonk::testing {

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg name="idletime" type="t" direction="out"/></method>
  </interface>
</node>)";

std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

// Everything that lives on the service thread.
struct FakeMutterIdleMonitor::Service {
  FakeMutterIdleMonitor* owner = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  guint registration = 0;
  std::vector<GDBusMethodInvocation*> held;

  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Service*>(data);
    if (g_strcmp0(method, "GetIdletime") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                 method);
      return;
    }
    ++self->owner->m_calls;
    switch (self->owner->m_reply.load()) {
      case Reply::Milliseconds:
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(t)", static_cast<guint64>(self->owner->m_idle_ms)));
        break;
      case Reply::WrongType: {
        // Sent as a raw message: GDBus would refuse to send a reply that contradicts the introspection data.
        GDBusMessage* reply =
            g_dbus_message_new_method_reply(g_dbus_method_invocation_get_message(invocation));
        g_dbus_message_set_body(reply, g_variant_new("(u)", 5000u));
        g_dbus_connection_send_message(self->connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(reply);
        g_object_unref(invocation);
        break;
      }
      case Reply::Never:
        self->held.push_back(static_cast<GDBusMethodInvocation*>(g_object_ref(invocation)));
        break;
    }
  }

  Result<void> set_up(const std::string& address) {
    GError* error = nullptr;
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) return make_error("connect: " + take_message(error));
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!node) return make_error("introspection: " + take_message(error));
    static const GDBusInterfaceVTable vtable = {&Service::on_call, nullptr, nullptr, {}};
    registration = g_dbus_connection_register_object(connection, "/org/gnome/Mutter/IdleMonitor/Core",
                                                     node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration) return make_error("register: " + take_message(error));
    // Owning the name synchronously means the caller can query as soon as start() returns.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.Mutter.IdleMonitor", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) return make_error("RequestName: " + take_message(error));
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1) return make_error("RequestName: not the primary owner (" + std::to_string(result) + ")");
    return {};
  }

  void tear_down() {
    for (auto* invocation : held) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "shutting down");
      g_object_unref(invocation);
    }
    held.clear();
    if (connection) {
      // Released explicitly before closing, so that by the time the destructor returns the bus has already
      // forgotten us and the next query meets "no owner" rather than a race with the disconnection.
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
          g_variant_new("(s)", "org.gnome.Mutter.IdleMonitor"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      if (reply) g_variant_unref(reply);
      if (registration) g_dbus_connection_unregister_object(connection, registration);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
      connection = nullptr;
    }
  }
};

FakeMutterIdleMonitor::FakeMutterIdleMonitor() : m_service(std::make_unique<Service>()) {}

Result<std::unique_ptr<FakeMutterIdleMonitor>> FakeMutterIdleMonitor::start(const std::string& bus_address,
                                                                            std::uint64_t idle_ms) {
  std::unique_ptr<FakeMutterIdleMonitor> monitor(new FakeMutterIdleMonitor());
  monitor->m_idle_ms = idle_ms;
  Service* service = monitor->m_service.get();
  service->owner = monitor.get();
  service->context = g_main_context_new();
  service->loop = g_main_loop_new(service->context, FALSE);

  std::promise<Result<void>> ready;
  auto ready_future = ready.get_future();
  monitor->m_thread = std::thread([service, bus_address, &ready] {
    g_main_context_push_thread_default(service->context);
    auto set_up = service->set_up(bus_address);
    bool ok = set_up.ok();
    ready.set_value(std::move(set_up));
    if (ok) g_main_loop_run(service->loop);
    service->tear_down();
    g_main_context_pop_thread_default(service->context);
  });
  auto result = ready_future.get();
  if (!result) return forward_error(result);
  return monitor;
}

FakeMutterIdleMonitor::~FakeMutterIdleMonitor() {
  // Through a source on the service's context rather than g_main_loop_quit() from here: a quit that came
  // before the thread entered g_main_loop_run() would be lost and the join would hang.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      m_service->loop, nullptr);
  g_source_attach(quit, m_service->context);
  g_source_unref(quit);
  if (m_thread.joinable()) m_thread.join();
  g_main_loop_unref(m_service->loop);
  g_main_context_unref(m_service->context);
}

}  // namespace hoonk::testing
