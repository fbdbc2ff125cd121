/*
 * Keeps an idle count and a list of watches, which D-Bus clients fill through calls and the test
 * sets off through input() and go_idle(). Calls run on the service thread and the test's methods
 * on other threads, so the list and the next id are used under a mutex, while the count and reply
 * mode are atomics. Firing takes two steps: the watches due are copied out under the lock, then
 * signalled after it is released. An interval of 0 marks a watch for user activity; other
 * intervals wait for idleness.
 */
#include "platform/linux/testing/fake_mutter_idle_monitor.h"

#include <gio/gio.h>

#include <algorithm>

namespace hoonk::testing {

namespace {

constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg name="idletime" type="t" direction="out"/></method>
    <method name="AddIdleWatch">
      <arg name="interval" type="t" direction="in"/><arg name="id" type="u" direction="out"/>
    </method>
    <method name="AddUserActiveWatch"><arg name="id" type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg name="id" type="u" direction="in"/></method>
    <signal name="WatchFired"><arg name="id" type="u"/></signal>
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
      [self](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        self->on_call(method, parameters, invocation);
      });
  if (!bus) return forward_error(bus);
  monitor->m_bus = std::move(bus).value();
  return monitor;
}

FakeMutterIdleMonitor::~FakeMutterIdleMonitor() = default;

void FakeMutterIdleMonitor::on_call(const std::string& method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation) {
  // Counted before the reply mode is looked at, so calls that are held or answered with the wrong
  // type count too.
  if (method == "GetIdletime") ++m_calls;
  const Reply reply = m_reply.load();
  // Applies to every method, so a watch asked for in this mode is not registered either.
  if (reply == Reply::Never) return m_bus->hold(invocation);

  if (method == "GetIdletime" && reply == Reply::WrongType) {
    // Sent as a raw message: GDBus would refuse to send a reply that contradicts the introspection data.
    GDBusMessage* message = g_dbus_message_new_method_reply(g_dbus_method_invocation_get_message(invocation));
    g_dbus_message_set_body(message, g_variant_new("(u)", 5000u));
    g_dbus_connection_send_message(g_dbus_method_invocation_get_connection(invocation), message,
                                   G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    // The normal return functions would consume the invocation; this path bypasses them, so it
    // must drop both references itself. Sending does not take over the caller's reference to the
    // message.
    g_object_unref(message);
    g_object_unref(invocation);
  } else if (method == "GetIdletime") {
    // The cast reads the atomic and gives the exact 64-bit type that `t` expects among variable
    // arguments.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(t)", static_cast<guint64>(m_idle_ms)));
  } else if (method == "AddIdleWatch" || method == "AddUserActiveWatch") {
    // Stays 0 for AddUserActiveWatch, which has no argument; that 0 is what later tells the two
    // kinds apart.
    guint64 interval = 0;
    if (method == "AddIdleWatch") g_variant_get(parameters, "(t)", &interval);
    std::uint32_t id;
    {
      std::lock_guard lock(m_mutex);
      id = m_next_id++;
      // The sender is the caller's unique bus name, kept so that fire() can address the signal to
      // that client alone.
      m_watches.push_back({id, interval, g_dbus_method_invocation_get_sender(invocation)});
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (method == "RemoveWatch") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    {
      std::lock_guard lock(m_mutex);
      // An unknown id, such as that of a user-active watch that has already fired, removes nothing
      // and still gets the empty success reply.
      std::erase_if(m_watches, [id](const Watch& w) { return w.id == id; });
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method.c_str());
  }
}

// Takes copies, so it needs no lock, and a watch removed in the meantime can still be signalled.
// Failures to emit are ignored.
void FakeMutterIdleMonitor::fire(const std::vector<Watch>& watches) {
  for (const auto& w : watches)
    (void)m_bus->emit(kInterface, "WatchFired", g_variant_new("(u)", w.id), "", w.owner);
}

void FakeMutterIdleMonitor::input() {
  std::vector<Watch> fired;
  {
    std::lock_guard lock(m_mutex);
    m_idle_ms = 0;
    for (auto& w : m_watches) {
      if (w.interval_ms == 0) fired.push_back(w);
      // Rearms the idle watches: they stay in the list and may fire again in the next idle
      // stretch.
      w.fired = false;
    }
    std::erase_if(m_watches, [](const Watch& w) { return w.interval_ms == 0; });
  }
  fire(fired);
}

// With watches of 1000 and 5000 ms, go_idle(3000) fires the first and a following go_idle(6000)
// only the second, since the first is already marked. After input() both can fire again.
void FakeMutterIdleMonitor::go_idle(std::uint64_t ms) {
  std::vector<Watch> fired;
  {
    std::lock_guard lock(m_mutex);
    m_idle_ms = ms;
    for (auto& w : m_watches)
      if (w.interval_ms != 0 && w.interval_ms <= ms && !w.fired) {
        w.fired = true;
        fired.push_back(w);
      }
  }
  fire(fired);
}

int FakeMutterIdleMonitor::user_active_watches() {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(
      std::count_if(m_watches.begin(), m_watches.end(), [](const Watch& w) { return w.interval_ms == 0; }));
}

// Idle watches that have fired still count, because firing only marks them.
int FakeMutterIdleMonitor::watches() {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_watches.size());
}

}  // namespace hoonk::testing
