/*
 * Answers one yes-or-no D-Bus question from a set of bit flags that the test holds, and sends a
 * signal when those flags change. A Kind supplies the bus names, the signal and its body, so the
 * same code plays either desktop. Calls arrive on the bus service's thread and read the flags
 * through atomics, while the test writes them from its own thread. The flags are stored before the
 * signal goes out, so a client that asks again on hearing it gets the new answer.
 */
#include "platform/linux/testing/fake_inhibitor_service.h"

#include <gio/gio.h>

namespace hoonk::testing {

FakeInhibitorService::Kind FakeInhibitorService::gnome_session() {
  // The `objectpath` keyword and the trailing comma make this text parse as a one-element tuple
  // holding an object path; without them it would be a plain string.
  return {linux::gnome_session_inhibitors(), "InhibitorAdded",
          "(objectpath '/org/gnome/SessionManager/Inhibitor7',)"};
}

FakeInhibitorService::Kind FakeInhibitorService::kde_policy_agent() {
  // The type annotations are needed for the empty array, whose element type the parser could not
  // infer.
  return {linux::kde_screen_inhibitors(), "InhibitionsChanged",
          "(@a(ss) [('mpv', 'Playing video')], @as [])"};
}

Result<std::unique_ptr<FakeInhibitorService>> FakeInhibitorService::start(const std::string& bus_address,
                                                                          Kind kind,
                                                                          std::uint32_t inhibited) {
  std::unique_ptr<FakeInhibitorService> fake(new FakeInhibitorService());
  fake->m_kind = std::move(kind);
  fake->m_inhibited = inhibited;
  // Refers to the stored copy, since the `kind` parameter has been moved from.
  const auto& s = fake->m_kind.service;
  const std::string xml =
      "<node><interface name='" + s.interface + "'><method name='" + s.method +
      "'><arg type='u' direction='in'/><arg type='b' direction='out'/></method></interface></node>";
  auto* self = fake.get();
  auto bus = FakeBusService::start(
      bus_address, s.bus_name, s.object_path, xml,
      [self](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        self->on_call(method, parameters, invocation);
      });
  if (!bus) return forward_error(bus);
  fake->m_bus = std::move(bus).value();
  return fake;
}

FakeInhibitorService::~FakeInhibitorService() = default;

Result<void> FakeInhibitorService::set_inhibited(std::uint32_t flags) {
  m_inhibited = flags;
  // The body is the same whatever the flags, even 0, so a client learns the new state only by
  // asking.
  return emit(m_kind.change_signal, m_kind.signal_body);
}

Result<void> FakeInhibitorService::emit(const std::string& signal, const std::string& text) {
  GError* error = nullptr;
  GVariant* body = g_variant_parse(nullptr, text.c_str(), nullptr, nullptr, &error);
  if (!body) {
    std::string message = error->message;
    g_error_free(error);
    return make_error("signal body: " + message);
  }
  auto emitted = m_bus->emit(m_kind.service.interface, signal, body);
  g_variant_unref(body);  // parsed values are not floating: the signal took its own reference
  return emitted;
}

void FakeInhibitorService::on_call(const std::string& method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation) {
  ++m_calls;
  if (m_hung) return m_bus->hold(invocation);
  guint32 asked = 0;
  g_variant_get(parameters, "(u)", &asked);
  // One shared bit is enough for true: with 12 held, asking 8 gives 8 and so true; with 4 held,
  // asking 8 gives 0 and so false. Asking 0 is always false.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", (m_inhibited & asked) != 0));
  (void)method;  // the interface has this one method; GDBus refuses others
}

}  // namespace hoonk::testing
