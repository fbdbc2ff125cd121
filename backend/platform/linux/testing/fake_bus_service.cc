/*
 * Runs a D-Bus service on a thread of its own, so that a test can play the far side of a real bus.
 * start() launches the thread and waits on a promise while set_up() connects, registers the
 * objects and takes the name, then hands back either the running service or the error. From there
 * the main loop delivers method calls to on_call through dispatch(), while emit() sends signals
 * from the caller's thread. The destructor quits the loop; tear_down() then answers the held calls
 * and leaves the bus, still on the service thread, before the join returns.
 */
#include "platform/linux/testing/fake_bus_service.h"

#include <gio/gio.h>

#include <future>
#include <vector>

namespace hoonk::testing {

namespace {

// Takes ownership of the error: the text is copied before the free, and the caller must not use
// the pointer afterwards.
std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

// Everything that lives on the service thread.
struct FakeBusService::Service {
  FakeBusService* owner = nullptr;
  std::string bus_name;
  std::vector<std::string> object_paths;
  OnCall on_call;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  std::vector<guint> registrations;
  // Each entry owns one reference, added by hold(). The list has no lock because it belongs to the
  // service thread.
  std::vector<GDBusMethodInvocation*> held;

  static void dispatch(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    static_cast<Service*>(data)->on_call(method, parameters, invocation);
  }

  Result<void> set_up(const std::string& address, const std::string& xml) {
    GError* error = nullptr;
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) return make_error("connect: " + take_message(error));
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
    if (!node) return make_error("introspection: " + take_message(error));
    // With no property getter or setter in the table, GDBus passes property requests to the method
    // handler too, which is how a read reaches on_call as "Get".
    static const GDBusInterfaceVTable vtable = {&Service::dispatch, nullptr, nullptr, {}};
    for (const auto& path : object_paths) {
      for (GDBusInterfaceInfo** interface = node->interfaces; *interface; ++interface) {
        guint id = g_dbus_connection_register_object(connection, path.c_str(), *interface, &vtable, this,
                                                     nullptr, &error);
        if (!id) {
          g_dbus_node_info_unref(node);
          return make_error("register: " + take_message(error));
        }
        registrations.push_back(id);
      }
    }
    // The registrations hold their own references to the interface descriptions, so the parsed
    // tree can go here.
    g_dbus_node_info_unref(node);
    // Owning the name synchronously means the caller can call as soon as start() returns.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", bus_name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) return make_error("RequestName: " + take_message(error));
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // The bus answers 1 when we became the primary owner. If another connection has the name,
    // DO_NOT_QUEUE makes it answer 3 instead of putting us in line, and start() fails with "not
    // the primary owner (3)".
    if (result != 1) return make_error("RequestName: not the primary owner (" + std::to_string(result) + ")");
    return {};
  }

  void tear_down() {
    for (auto* invocation : held) {
      // Returning the error uses up the reference that came with the call; the unref below drops
      // the one hold() added. These answers are queued before ReleaseName on the same connection,
      // so callers get them before the name goes.
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "shutting down");
      g_object_unref(invocation);
    }
    held.clear();
    // Null when the connect itself failed. A failure later in set_up() comes through here with a
    // live connection, and the steps below clean up whatever was reached.
    if (!connection) return;
    // Released explicitly before closing, so that by the time the destructor returns the bus has already
    // forgotten us and the next call meets "no owner" rather than a race with the disconnection.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    for (guint id : registrations) g_dbus_connection_unregister_object(connection, id);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    connection = nullptr;
  }
};

FakeBusService::FakeBusService() : m_service(std::make_unique<Service>()) {}

Result<std::unique_ptr<FakeBusService>> FakeBusService::start(const std::string& bus_address,
                                                              const std::string& bus_name,
                                                              const std::string& object_path,
                                                              const std::string& introspection_xml,
                                                              OnCall on_call) {
  return start(bus_address, bus_name, std::vector<std::string>{object_path}, introspection_xml,
               std::move(on_call));
}

Result<std::unique_ptr<FakeBusService>> FakeBusService::start(const std::string& bus_address,
                                                              const std::string& bus_name,
                                                              std::vector<std::string> object_paths,
                                                              const std::string& introspection_xml,
                                                              OnCall on_call) {
  std::unique_ptr<FakeBusService> fake(new FakeBusService());
  Service* service = fake->m_service.get();
  service->owner = fake.get();
  service->bus_name = bus_name;
  service->object_paths = std::move(object_paths);
  service->on_call = std::move(on_call);
  service->context = g_main_context_new();
  service->loop = g_main_loop_new(service->context, FALSE);

  std::promise<Result<void>> ready;
  auto ready_future = ready.get_future();
  fake->m_thread = std::thread([service, bus_address, introspection_xml, &ready] {
    // GDBus delivers calls on the context that is the thread's default at registration, so this
    // must come before set_up() for on_call to run on this thread.
    g_main_context_push_thread_default(service->context);
    auto set_up = service->set_up(bus_address, introspection_xml);
    // Read before the result is moved into the promise. After set_value() start() may return, so
    // the thread no longer touches `ready`, which lives on start()'s stack.
    bool ok = set_up.ok();
    ready.set_value(std::move(set_up));
    if (ok) g_main_loop_run(service->loop);
    service->tear_down();
    g_main_context_pop_thread_default(service->context);
  });
  auto result = ready_future.get();
  // Dropping `fake` here runs the destructor, which joins the thread; it skipped the loop and ends
  // by itself after tear_down().
  if (!result) return forward_error(result);
  return fake;
}

FakeBusService::~FakeBusService() {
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
  // The context keeps its own reference to the source. If set_up() failed, nobody runs the source
  // and it goes with the context.
  g_source_unref(quit);
  if (m_thread.joinable()) m_thread.join();
  // Only after the join, since the thread uses both the loop and the context to its end.
  g_main_loop_unref(m_service->loop);
  g_main_context_unref(m_service->context);
}

Result<void> FakeBusService::emit(const std::string& interface, const std::string& signal,
                                  GVariant* parameters, const std::string& object_path,
                                  const std::string& destination) {
  GError* error = nullptr;
  // The default is the first path given to start(), so that list must not be empty when no path is
  // named here.
  const std::string& path = object_path.empty() ? m_service->object_paths.front() : object_path;
  if (!g_dbus_connection_emit_signal(m_service->connection, destination.empty() ? nullptr : destination.c_str(),
                                     path.c_str(), interface.c_str(), signal.c_str(), parameters, &error))
    return make_error("emit " + signal + ": " + take_message(error));
  return {};
}

void FakeBusService::hold(GDBusMethodInvocation* invocation) {
  m_service->held.push_back(static_cast<GDBusMethodInvocation*>(g_object_ref(invocation)));
}

}  // namespace hoonk::testing
