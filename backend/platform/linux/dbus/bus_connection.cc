/*
 * Opens a message-bus connection asynchronously and ties its life to one object. The constructor
 * only starts the attempt; on_connected then stores the connection, hooks its "closed" signal and
 * reports through m_ready. The cancellable lets the destructor call off an attempt whose callback
 * still holds a raw pointer to the object.
 */
#include "platform/linux/dbus/bus_connection.h"

#include <utility>

#include "platform/linux/dbus/dbus_call.h"

namespace hoonk::linux {

BusConnection::BusConnection(const std::string& address, Ready ready, std::function<void()> closed)
    : m_ready(std::move(ready)), m_closed(std::move(closed)) {
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, m_connecting, &BusConnection::on_connected, this);
}

BusConnection::~BusConnection() {
  g_cancellable_cancel(m_connecting);
  g_object_unref(m_connecting);
  // Null while connecting or after a failure: there is then no handler to disconnect and nothing
  // to close.
  if (!m_bus) return;
  // Disconnected before closing, or our own close could be reported through m_closed as the bus
  // going away.
  g_signal_handler_disconnect(m_bus, m_closed_handler);
  g_dbus_connection_close(m_bus, nullptr, nullptr, nullptr);
  g_object_unref(m_bus);
}

void BusConnection::on_connected(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  // Checked before data is cast and used, since a cancelled attempt may outlive its BusConnection.
  if (!connection && is_cancelled(error)) return g_error_free(error);  // the owner is gone
  auto* self = static_cast<BusConnection*>(data);
  if (!connection) return self->m_ready(nullptr, take_message(error));
  self->m_bus = connection;
  self->m_closed_handler = g_signal_connect(connection, "closed",
                                            G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer c) {
                                              auto* owner = static_cast<BusConnection*>(c);
                                              if (owner->m_closed) owner->m_closed();
                                            }),
                                            self);
  self->m_ready(connection, "");
}

}  // namespace hoonk::linux
