#include "platform/linux/testing/fake_mutter_idle_monitor.h"

#include <gio/gio.h>

namespace hoonk::testing {

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg name="idletime" type="t" direction="out"/></method>
  </interface>
</node>)";

}  // namespace

Result<std::unique_ptr<FakeMutterIdleMonitor>> FakeMutterIdleMonitor::start(const std::string& bus_address,
                                                                            std::uint64_t idle_ms) {
  std::unique_ptr<FakeMutterIdleMonitor> monitor(new FakeMutterIdleMonitor());
  monitor->m_idle_ms = idle_ms;
  auto* self = monitor.get();
  auto bus = FakeBusService::start(
      bus_address, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", kIntrospection,
      [self](const std::string& method, GVariant*, GDBusMethodInvocation* invocation) {
        self->on_call(method, invocation);
      });
  if (!bus) return forward_error(bus);
  monitor->m_bus = std::move(bus).value();
  return monitor;
}

FakeMutterIdleMonitor::~FakeMutterIdleMonitor() = default;

void FakeMutterIdleMonitor::on_call(const std::string& method, GDBusMethodInvocation* invocation) {
  if (method != "GetIdletime") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method.c_str());
    return;
  }
  ++m_calls;
  switch (m_reply.load()) {
    case Reply::Milliseconds:
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(t)", static_cast<guint64>(m_idle_ms)));
      break;
    case Reply::WrongType: {
      // Sent as a raw message: GDBus would refuse to send a reply that contradicts the introspection data.
      GDBusMessage* reply = g_dbus_message_new_method_reply(g_dbus_method_invocation_get_message(invocation));
      g_dbus_message_set_body(reply, g_variant_new("(u)", 5000u));
      g_dbus_connection_send_message(g_dbus_method_invocation_get_connection(invocation), reply,
                                     G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
      g_object_unref(reply);
      g_object_unref(invocation);
      break;
    }
    case Reply::Never:
      m_bus->hold(invocation);
      break;
  }
}

}  // namespace hoonk::testing
