/*
 * Plays two sources of lock state over D-Bus: a login manager whose session carries a LockedHint
 * property, and a screen saver that is asked whether it is active. Both follow one pattern:
 * start() fills in the state and then puts the object on the bus, calls are answered on the
 * service thread from that state, and a setter stores the new value before it emits the signal. A
 * client that reads back on the signal therefore sees the new value. Once hung, either one counts
 * a call and then holds it instead of replying.
 */
#include "platform/linux/testing/fake_lock_services.h"

#include <gio/gio.h>

namespace hoonk::testing {

namespace {

// LockedHint is declared as a property, so clients read it through the standard Get call, which
// on_call() answers along with the two manager methods.
constexpr const char* kLogindXml = R"(<node>
  <interface name='org.freedesktop.login1.Manager'>
    <method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>
    <method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>
  </interface>
  <interface name='org.freedesktop.login1.Session'>
    <property name='LockedHint' type='b' access='read'/>
  </interface>
</node>)";

}  // namespace

Result<std::unique_ptr<FakeLogind>> FakeLogind::start(const std::string& bus_address, std::uint32_t pid,
                                                      bool locked, bool auto_finds_it) {
  std::unique_ptr<FakeLogind> fake(new FakeLogind());
  // The pid and the auto flag are plain fields: they are written before the service starts and not
  // changed afterwards, so the service thread can read them without a lock.
  fake->m_pid = pid;
  fake->m_locked = locked;
  fake->m_auto_finds_it = auto_finds_it;
  // The handler keeps a raw pointer, which stays valid when the unique_ptr is returned because the
  // heap object itself does not move.
  auto* self = fake.get();
  auto bus = FakeBusService::start(
      bus_address, "org.freedesktop.login1",
      std::vector<std::string>{"/org/freedesktop/login1", kSessionPath}, kLogindXml,
      [self](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        self->on_call(method, parameters, invocation);
      });
  if (!bus) return forward_error(bus);
  fake->m_bus = std::move(bus).value();
  return fake;
}

FakeLogind::~FakeLogind() = default;

// Emits even if the value is unchanged. For true the body is ('org.freedesktop.login1.Session',
// {'LockedHint': <true>}, []): the value travels in the signal and the list of invalidated
// properties is empty.
Result<void> FakeLogind::set_locked(bool locked) {
  m_locked = locked;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
  // g_variant_new consumes the builder, so it needs no clearing here, and the null pointer stands
  // for an empty string array.
  return m_bus->emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
                     g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr),
                     kSessionPath);
}

// Each path either holds the invocation or replies exactly once, because a reply uses the
// invocation up; hence the return in every branch.
void FakeLogind::on_call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  ++m_calls;
  if (m_hung) return m_bus->hold(invocation);
  if (method == "GetSessionByPID") {
    guint32 pid = 0;
    g_variant_get(parameters, "(u)", &pid);
    if (pid != m_pid)
      return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSessionForPID",
                                                        "PID does not belong to any known session");
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
  }
  if (method == "GetSession") {
    const char* id = nullptr;
    // `&s` borrows the string from `parameters`, so `id` must not be freed or kept after the call.
    g_variant_get(parameters, "(&s)", &id);
    // Wrapped in string_view to compare the text; == on two char pointers would compare addresses.
    if (std::string_view(id) == "7" || (m_auto_finds_it && std::string_view(id) == "auto"))
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
    return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSuchSession",
                                                      "No session found");
  }
  if (method == "Get") {
    const char* property = nullptr;
    // The interface name is skipped with a null pointer, so only the property name decides. A name
    // other than LockedHint falls through to the error at the end.
    g_variant_get(parameters, "(&s&s)", nullptr, &property);
    if (std::string_view(property) == "LockedHint")
      return g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(v)", g_variant_new_boolean(m_locked.load())));
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no");
}

Result<std::unique_ptr<FakeScreenSaver>> FakeScreenSaver::start(const std::string& bus_address,
                                                                linux::ScreenSaverService service,
                                                                bool active) {
  std::unique_ptr<FakeScreenSaver> fake(new FakeScreenSaver());
  fake->m_service = service;
  fake->m_active = active;
  const std::string xml = "<node><interface name='" + service.interface +
                          "'><method name='GetActive'><arg type='b' direction='out'/></method>"
                          "<signal name='ActiveChanged'><arg type='b'/></signal></interface></node>";
  auto* self = fake.get();
  // The handler ignores the method name because the interface declares GetActive alone.
  auto bus = FakeBusService::start(bus_address, service.bus_name, service.object_path, xml,
                                   [self](const std::string&, GVariant*, GDBusMethodInvocation* invocation) {
                                     ++self->m_calls;
                                     if (self->m_hung) return self->m_bus->hold(invocation);
                                     // load() is needed here: g_variant_new takes variable
                                     // arguments, and an atomic object cannot be passed through
                                     // them.
                                     g_dbus_method_invocation_return_value(
                                         invocation, g_variant_new("(b)", self->m_active.load()));
                                   });
  if (!bus) return forward_error(bus);
  fake->m_bus = std::move(bus).value();
  return fake;
}

FakeScreenSaver::~FakeScreenSaver() = default;

Result<void> FakeScreenSaver::set_active(bool active) {
  m_active = active;
  return m_bus->emit(m_service.interface, "ActiveChanged", g_variant_new("(b)", active));
}

}  // namespace hoonk::testing
