/*
 * Answers D-Bus method calls and property reads on one exported object and signals the target's
 * state changes. A call arrives in on_method_call, has its sender's user looked up on the bus, and
 * reaches handle only once caller_known allows it; property reads take the same path. Pause and
 * resume requests are then parked as a Wait until the target reports back or a timer fires, while
 * the rest are answered at once. State is not stored here but read from the target when needed.
 * Callbacks that can outlive the service test m_alive, or are cancelled or removed by the
 * destructor.
 */
#include "platform/linux/desktop/control_service.h"

#include <algorithm>
#include <chrono>

#include "base/pause_limit.h"
#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/desktop/control_interface.h"

namespace hoonk::linux {

namespace {

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// In whole seconds, to be compared directly with the arguments of Pause and PauseUntil, which are
// seconds too.
constexpr std::int64_t kLongestPauseSeconds = std::chrono::seconds(kLongestPause).count();

// Wall-clock time since the Unix epoch, because PauseUntil takes an instant on that same clock.
// Targets are given milliseconds, while the D-Bus interface speaks in seconds.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The bus uses one string as both its name and its interface, so kBusName fills both places in a
// call. It is also the argument when the bus is asked about itself.
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

// The instance's own error for a request it did not carry out in time.
constexpr const char* kNotDoneError = "io.github.hoonk.Hoonk1.Error.NotDone";

// GetStatus and GetAll list the properties in this order. Each name needs a branch in property(),
// since both put its result into the dictionary without testing for null.
constexpr const char* kPropertyNames[] = {"State",  "PausedUntil", "Threshold",  "QuietReason",
                                          "Reason", "Alarm",       "AlarmLimit", "IdleSeconds"};

// The reason as a dictionary of what applies to its kind; empty for none.
GVariant* reason_variant(const QuietReason& reason) {
  GVariantBuilder dict;
  g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
  // The kind decides whether there is a reason at all: without one the dictionary stays empty,
  // even if other fields are set.
  if (!reason.kind.empty()) {
    g_variant_builder_add(&dict, "{sv}", "kind", g_variant_new_string(reason.kind.c_str()));
    if (!reason.app_id.empty()) g_variant_builder_add(&dict, "{sv}", "appId", g_variant_new_string(reason.app_id.c_str()));
    if (!reason.app_name.empty())
      g_variant_builder_add(&dict, "{sv}", "appName", g_variant_new_string(reason.app_name.c_str()));
    if (!reason.detail.empty()) g_variant_builder_add(&dict, "{sv}", "detail", g_variant_new_string(reason.detail.c_str()));
    // Milliseconds inside, seconds outside: 1797498000000 is sent as 1797498000.
    if (reason.until) g_variant_builder_add(&dict, "{sv}", "until", g_variant_new_int64(*reason.until / 1000));
    // The count is tied to the kind and not to being nonzero, so a repeat-limit reason carries it
    // even at 0. Clamping keeps the cast from wrapping: -1 becomes 0, not 4294967295.
    if (reason.kind == "repeat-limit")
      g_variant_builder_add(&dict, "{sv}", "count",
                            g_variant_new_uint32(static_cast<guint32>(std::clamp<std::int64_t>(reason.count, 0, G_MAXUINT32))));
  }
  return g_variant_builder_end(&dict);
}

}  // namespace

// A pause or resume waiting for the instance to carry it out, answered once, by whichever comes first.
struct ControlService::Wait {
  // Returning a value or an error consumes the invocation, so it must happen exactly once and the
  // pointer must not be used afterwards.
  GDBusMethodInvocation* invocation = nullptr;
  ControlTarget::Ticket ticket = 0;
  // The main loop source of the timeout; 0 while none is armed, which tells the other paths that
  // there is nothing to remove.
  guint timer = 0;
  // Set before the answer goes out, so that whichever of the target's callback and the timer comes
  // second leaves the consumed invocation alone.
  bool answered = false;
};

// Only stores its arguments and takes a reference to the bus. Nothing is exported until create()
// registers the object, so a failed create() can simply drop the service.
ControlService::ControlService(GDBusConnection* bus, std::string interface, std::string path,
                               ControlTarget& target, uid_t owner, std::chrono::milliseconds done_timeout)
    : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))),
      m_interface(std::move(interface)),
      m_path(std::move(path)),
      m_target(target),
      m_owner(owner),
      m_done_timeout(done_timeout),
      m_cancellable(g_cancellable_new()) {}

ControlService::~ControlService() {
  *m_alive = false;
  // The user lookups capture a bare `this` and do not test m_alive, so they have to be cancelled
  // before the members go.
  g_cancellable_cancel(m_cancellable);
  // With *m_alive already false, a done callback run from inside cancel() returns at once.
  // Otherwise it would erase from m_waits during this loop and answer the same invocation twice.
  // The timers hold a bare pointer to the service and must be removed too.
  for (const auto& wait : m_waits) {
    if (wait->timer) g_source_remove(wait->timer);
    m_target.cancel(wait->ticket);
    g_dbus_method_invocation_return_dbus_error(wait->invocation, kNotDoneError, "Hoonk is shutting down");
  }
  // Their questions to the bus were cancelled above and will not come back.
  for (auto* invocation : m_checking)
    g_dbus_method_invocation_return_dbus_error(invocation, kNotDoneError, "Hoonk is shutting down");
  for (auto* invocation : m_waiting_for_bus)
    g_dbus_method_invocation_return_dbus_error(invocation, kNotDoneError, "Hoonk is shutting down");
  // Both this and m_node are unset when create() failed part of the way, hence the tests.
  if (m_registration) g_dbus_connection_unregister_object(m_bus, m_registration);
  if (m_node) g_dbus_node_info_unref(m_node);
  g_object_unref(m_cancellable);
  g_object_unref(m_bus);
}

Result<std::unique_ptr<ControlService>> ControlService::create(GDBusConnection* bus, const std::string& identifier,
                                                               const std::string& object_path,
                                                               ControlTarget& target, uid_t owner,
                                                               std::chrono::milliseconds done_timeout) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<ControlService> service(new ControlService(bus, control_interface_name(identifier), object_path,
                                                             target, owner, done_timeout));
  GError* error = nullptr;
  // The parsed description also governs the calls: GDBus checks arguments against it before
  // dispatching, so the format strings in handle() must agree with the types in the XML.
  service->m_node = g_dbus_node_info_new_for_xml(control_introspection(identifier).c_str(), &error);
  if (!service->m_node) return make_error("cannot describe the control interface: " + take_message(error));
  // No property getter: property reads come to on_method_call as well, so that they are checked like calls.
  static const GDBusInterfaceVTable vtable = {&ControlService::on_method_call, nullptr, nullptr, {}};
  // The bare pointer given as user data stays valid when the unique_ptr is moved to the caller, as
  // the object itself does not move. The destructor unregisters it.
  service->m_registration = g_dbus_connection_register_object(bus, object_path.c_str(),
                                                              service->m_node->interfaces[0], &vtable,
                                                              service.get(), nullptr, &error);
  if (!service->m_registration)
    return make_error("cannot offer the control interface: " + take_message(error));
  std::weak_ptr<bool> alive = service->m_alive;
  ControlService* self = service.get();
  // Comes last, so a failed create() leaves no listener behind. The destructor does not take the
  // listener back; the weak pointer turns it into a no-op once the service is gone.
  target.on_change([alive, self](const ControlState& before, const ControlState& now) {
    if (auto still = alive.lock(); still && *still) self->emit_changes(before, now);
  });
  return service;
}

void ControlService::on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                    const gchar*, GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<ControlService*>(data);
  if (!sender) {
    // Only a peer-to-peer connection has no sender; this object is offered on the bus alone.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                                          "Hoonk cannot tell who is calling");
    return;
  }
  self->check_caller(sender, invocation);
}

// Three outcomes: a uid is compared with the owner's, a sender that has left the bus goes to
// check_gone_caller, and any other error is a refusal. The invocation stays in m_checking
// meanwhile so that the destructor can still answer it.
void ControlService::check_caller(const std::string& sender, GDBusMethodInvocation* invocation) {
  m_checking.insert(invocation);
  call_dbus(
      m_bus, {kBusName, kBusPath, kBusName, "GetConnectionUnixUser"}, g_variant_new("(s)", sender.c_str()),
      m_cancellable,
      [this, invocation](DBusReply reply) {
        // Out of the set before anything answers it, or the destructor would later answer a
        // consumed invocation.
        m_checking.erase(invocation);
        if (reply) {
          guint32 uid = 0;
          g_variant_get(reply.value().get(), "(u)", &uid);
          return caller_known(invocation, uid == m_owner);
        }
        if (names_dbus_error(reply.error(), "org.freedesktop.DBus.Error.NameHasNoOwner"))
          return check_gone_caller(invocation);
        caller_known(invocation, false);  // a caller the bus cannot name is refused
      },
      {G_VARIANT_TYPE("(u)"), kDBusCallTimeout, G_DBUS_CALL_FLAGS_NONE});
}

void ControlService::check_gone_caller(GDBusMethodInvocation* invocation) {
  if (m_bus_is_owners) return caller_known(invocation, *m_bus_is_owners);
  // Calls that arrive during the lookup share it: if three callers have left, the first one asks
  // and all three are settled by the one reply, in order of arrival.
  m_waiting_for_bus.push_back(invocation);
  if (m_waiting_for_bus.size() > 1) return;  // the bus is being asked already
  // The bus names the user it runs as when asked about its own name.
  call_dbus(
      m_bus, {kBusName, kBusPath, kBusName, "GetConnectionUnixUser"}, g_variant_new("(s)", kBusName),
      m_cancellable,
      [this](DBusReply reply) {
        bool owners = false;
        if (reply) {
          guint32 uid = 0;
          g_variant_get(reply.value().get(), "(u)", &uid);
          owners = uid == m_owner;
          // Remembered only after a real reply. After a failed lookup it stays empty, so the next
          // caller that has left makes the service ask again.
          m_bus_is_owners = owners;
        }
        // A bus that cannot say (not every bus answers for itself) lets no caller in that it cannot name.
        for (auto* waiting : std::exchange(m_waiting_for_bus, {})) caller_known(waiting, owners);
      },
      {G_VARIANT_TYPE("(u)"), kDBusCallTimeout, G_DBUS_CALL_FLAGS_NONE});
}

// Every user check ends here, and the invocation is passed on or refused, never kept.
void ControlService::caller_known(GDBusMethodInvocation* invocation, bool allowed) {
  if (allowed) return handle(invocation);
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                                        "Hoonk answers only the user it runs for");
}

// Runs only for callers already allowed. Each branch must answer the invocation once or hand it to
// wait_for, which then owes the answer.
void ControlService::handle(GDBusMethodInvocation* invocation) {
  const std::string interface = g_dbus_method_invocation_get_interface_name(invocation);
  const std::string method = g_dbus_method_invocation_get_method_name(invocation);
  GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
  // Tested before the method names, because property reads arrive through the same callback under
  // the standard properties interface.
  if (interface == kPropertiesInterface) return handle_properties(invocation);

  if (method == "Pause") {
    guint32 seconds = 0;
    g_variant_get(parameters, "(u)", &seconds);
    if (seconds == 0 || seconds > kLongestPauseSeconds)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "A pause lasts from 1 second to 366 days");
    // Widened before multiplying, since a long pause in milliseconds does not fit 32 bits. A Pause
    // of 1800 asks for now plus 1800000 ms.
    return wait_for(invocation, true, now_ms() + std::int64_t{seconds} * 1000);
  }
  if (method == "PauseUntil") {
    gint64 end = 0;
    g_variant_get(parameters, "(x)", &end);
    const std::int64_t now = now_ms() / 1000;
    // This order keeps the arithmetic in range: past and negative ends are gone before the
    // subtraction below, and the upper limit is checked before the multiplication by 1000.
    if (end <= now)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "The end of the pause has passed");
    if (end - now > kLongestPauseSeconds)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "A pause lasts at most 366 days");
    return wait_for(invocation, true, end * 1000);
  }
  if (method == "Resume") return wait_for(invocation, false, 0);
  if (method == "Show") {
    // Answered before the target acts, so the reply means the request was accepted, not that the
    // window is already visible.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return m_target.show();
  }
  if (method == "Quit") {
    // Answered before the loop ends, and sent before the process does.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    std::weak_ptr<bool> alive = m_alive;
    // The reply is only queued until it is flushed, so quitting waits for the flush to end. The
    // service may be destroyed in the meantime, so the heap-allocated pair carries the liveness
    // flag beside the pointer, and the callback frees it either way.
    g_dbus_connection_flush(
        m_bus, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) {
          std::unique_ptr<std::pair<std::weak_ptr<bool>, ControlService*>> quit(
              static_cast<std::pair<std::weak_ptr<bool>, ControlService*>*>(data));
          if (auto still = quit->first.lock(); still && *still) quit->second->m_target.quit();
        },
        new std::pair<std::weak_ptr<bool>, ControlService*>(alive, this));
    return;
  }
  if (method == "GetStatus") {
    GVariantBuilder status;
    g_variant_builder_init(&status, G_VARIANT_TYPE("a{sv}"));
    for (const char* name : kPropertyNames)
      g_variant_builder_add(&status, "{sv}", name, property(name));
    // Building the tuple consumes the builder, so it needs no clearing.
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &status));
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "No such method: %s", method.c_str());
}

void ControlService::handle_properties(GDBusMethodInvocation* invocation) {
  const std::string method = g_dbus_method_invocation_get_method_name(invocation);
  GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
  if (method == "Get") {
    const gchar *interface = nullptr, *name = nullptr;
    // The & formats borrow the strings from the parameters, which the invocation owns; they are
    // not freed here and must not be used after the answer.
    g_variant_get(parameters, "(&s&s)", &interface, &name);
    GVariant* value = property(name);
    if (!value)
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY,
                                                   "No such property: %s", name);
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }
  if (method == "GetAll") {
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
    for (const char* name : kPropertyNames)
      g_variant_builder_add(&all, "{sv}", name, property(name));
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
  }
  // What is left is Set, and no property can be written.
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
                                        "The properties of %s are read-only", m_interface.c_str());
}

// Returns a floating reference, which the builder or tuple it is put into takes over, or null for
// an unknown name. Values follow the state's name and not the raw fields: a quiet reason held
// during a pause reads as "".
GVariant* ControlService::property(const std::string& name) {
  const ControlState state = m_target.state();
  const std::string state_now = state_name(state);
  if (name == "State") return g_variant_new_string(state_now.c_str());
  if (name == "PausedUntil")
    return g_variant_new_int64(state.paused && state.paused_until ? *state.paused_until / 1000 : 0);
  if (name == "Threshold")
    return g_variant_new_uint32(static_cast<guint32>(std::clamp<std::int64_t>(state.threshold, 0, G_MAXUINT32)));
  if (name == "QuietReason") return g_variant_new_string(state_now == "quiet" ? state.quiet_reason.c_str() : "");
  if (name == "Reason") return reason_variant(state_now == "quiet" ? state.reason : QuietReason{});
  if (name == "Alarm")
    return g_variant_new_uint32(state_now == "sounding" ? static_cast<guint32>(std::clamp<std::int64_t>(state.alarm, 0, G_MAXUINT32)) : 0);
  if (name == "AlarmLimit")
    return g_variant_new_uint32(static_cast<guint32>(std::clamp<std::int64_t>(state.alarm_limit, 0, G_MAXUINT32)));
  if (name == "IdleSeconds") return g_variant_new_uint64(m_target.idle_seconds());
  return nullptr;
}

// The `done` callback and the timer share the Wait, and the first to run answers. `until_ms` is
// used only for a pause.
void ControlService::wait_for(GDBusMethodInvocation* invocation, bool pause, std::int64_t until_ms) {
  auto wait = std::make_shared<Wait>();
  wait->invocation = invocation;
  m_waits.insert(wait);
  std::weak_ptr<bool> alive = m_alive;
  auto done = [this, alive, wait](Result<void> result) {
    auto still = alive.lock();
    if (!still || !*still || wait->answered) return;
    wait->answered = true;
    // Removing the source also frees its Timeout. This must not be done after the timer has fired,
    // which is why the timer's own path sets the id to 0.
    if (wait->timer) g_source_remove(wait->timer);
    m_waits.erase(wait);
    if (result)
      g_dbus_method_invocation_return_value(wait->invocation, nullptr);
    else
      g_dbus_method_invocation_return_dbus_error(wait->invocation, kNotDoneError, result.error().c_str());
  };
  wait->ticket = pause ? m_target.pause_until(until_ms, done) : m_target.resume(done);
  // The target may call `done` before returning. The invocation is then already consumed, and a
  // timer armed now would have nothing to answer.
  if (wait->answered) return;

  struct Timeout {
    ControlService* self;
    std::shared_ptr<Wait> wait;
  };
  wait->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(m_done_timeout.count()),
      [](gpointer data) -> gboolean {
        auto* timeout = static_cast<Timeout*>(data);
        auto wait = timeout->wait;
        // The source ends by returning G_SOURCE_REMOVE, so its id is dropped here. Marking the
        // wait as answered before cancel() silences a `done` that the target might call from
        // there.
        wait->timer = 0;
        wait->answered = true;
        timeout->self->m_target.cancel(wait->ticket);
        timeout->self->m_waits.erase(wait);
        g_dbus_method_invocation_return_dbus_error(wait->invocation, kNotDoneError,
                                                   "Hoonk did not carry it out in time (is its window loaded?)");
        return G_SOURCE_REMOVE;
      },
      new Timeout{this, wait}, [](gpointer data) { delete static_cast<Timeout*>(data); });
}

// The two states only decide which names are sent; the values come from property(), which reads
// the target as it is now. The target must therefore already hold the new state when it calls its
// listeners.
void ControlService::emit_changes(const ControlState& before, const ControlState& now) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  bool any = false;
  auto add = [&](const char* name) {
    g_variant_builder_add(&changed, "{sv}", name, property(name));
    any = true;
  };
  const std::string was = state_name(before), is = state_name(now);
  if (was != is) add("State");
  // Compared as optionals, with the end ignored unless paused. Going from watching to a pause
  // without an end changes only State, because PausedUntil reads 0 in both.
  if ((before.paused ? before.paused_until : std::nullopt) != (now.paused ? now.paused_until : std::nullopt))
    add("PausedUntil");
  if (before.threshold != now.threshold) add("Threshold");
  const bool was_quiet = was == "quiet", is_quiet = is == "quiet";
  // Fields that do not apply are blanked on both sides, as property() does. A reason that turns up
  // during a pause compares "" with "" and sends nothing; it is announced when the pause ends and
  // the state becomes quiet.
  if ((was_quiet ? before.quiet_reason : "") != (is_quiet ? now.quiet_reason : "")) add("QuietReason");
  if ((was_quiet ? before.reason : QuietReason{}) != (is_quiet ? now.reason : QuietReason{})) add("Reason");
  if ((was == "sounding" ? before.alarm : 0) != (is == "sounding" ? now.alarm : 0)) add("Alarm");
  if (before.alarm_limit != now.alarm_limit) add("AlarmLimit");
  if (!any) {
    // No variant is made from the builder on this path, so its memory has to be released by hand.
    g_variant_builder_clear(&changed);
    return;
  }
  // A null destination broadcasts the signal. The null for `as` makes an empty list of invalidated
  // properties, since each changed one is sent with its value.
  g_dbus_connection_emit_signal(m_bus, nullptr, m_path.c_str(), kPropertiesInterface, "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", m_interface.c_str(), &changed, nullptr), nullptr);
}

}  // namespace hoonk::linux
