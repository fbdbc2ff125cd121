#include "platform/linux/desktop/session_instance.h"

#include <algorithm>

#include "platform/linux/dbus/dbus_call.h"

namespace hoonk::linux {

namespace {

// RequestName's flag and answers, as D-Bus numbers them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// How often a start tries again when the owner of the name left it between the claim and the call.
constexpr int kClaimAttempts = 3;

std::string introspection(const std::string& interface) {
  return "<node><interface name='" + interface + "'><method name='Activate'/></interface></node>";
}

}  // namespace

std::string SessionInstance::object_path(const std::string& identifier) {
  std::string path = "/" + identifier;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

SessionInstance::SessionInstance(GDBusConnection* bus, std::function<void()> activated)
    : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))), m_activated(std::move(activated)) {}

SessionInstance::~SessionInstance() {
  if (m_registration) g_dbus_connection_unregister_object(m_bus, m_registration);
  if (m_node) g_dbus_node_info_unref(m_node);
  g_object_unref(m_bus);
}

Result<SessionInstance::Claim> SessionInstance::claim(GDBusConnection* bus, const std::string& identifier,
                                                      Handover handover, std::function<void()> activated,
                                                      std::chrono::milliseconds answer_timeout) {
  const std::string path = object_path(identifier);
  for (int attempt = 1;; ++attempt) {
    // The object is there before the name, so a later start never finds the name without it.
    std::unique_ptr<SessionInstance> instance(new SessionInstance(bus, activated));
    GError* error = nullptr;
    instance->m_node = g_dbus_node_info_new_for_xml(introspection(identifier).c_str(), &error);
    if (!instance->m_node) return make_error("cannot describe the instance object: " + take_message(error));
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<SessionInstance*>(data);
          // Answered first: the caller is a start that is waiting to end.
          g_dbus_method_invocation_return_value(invocation, nullptr);
          if (g_strcmp0(method, "Activate") == 0 && self->m_activated) self->m_activated();
        },
        nullptr,
        nullptr,
        {}};
    instance->m_registration = g_dbus_connection_register_object(
        bus, path.c_str(), instance->m_node->interfaces[0], &vtable, instance.get(), nullptr, &error);
    if (!instance->m_registration)
      return make_error("cannot offer the instance object: " + take_message(error));

    auto claimed = call_dbus_sync(
        bus, {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName"},
        g_variant_new("(su)", identifier.c_str(), kDoNotQueue),
        {G_VARIANT_TYPE("(u)"), std::chrono::milliseconds(-1), G_DBUS_CALL_FLAGS_NONE});
    if (!claimed) return make_error("cannot claim the name " + identifier + ": " + claimed.error());
    guint32 answer = 0;
    g_variant_get(claimed.value().get(), "(u)", &answer);
    if (answer == kPrimaryOwner || answer == kAlreadyOwner)
      return Claim{InstanceRole::Primary, std::move(instance), {}};

    // From here on the name has an owner: whatever the call brings, this start must not become a second one.
    instance.reset();
    if (handover == Handover::Quiet) return Claim{InstanceRole::Secondary, nullptr, {}};
    GVariant* reply = g_dbus_connection_call_sync(bus, identifier.c_str(), path.c_str(), identifier.c_str(),
                                                  "Activate", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(answer_timeout.count()), nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      return Claim{InstanceRole::Secondary, nullptr, {}};
    }
    // The owner quit between our claim and our call: the name is free again.
    const bool owner_left = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    std::string why = take_message(error);
    if (!owner_left || attempt == kClaimAttempts) return Claim{InstanceRole::Unanswered, nullptr, why};
  }
}

}  // namespace hoonk::linux
