#include "platform/linux/idle/mutter_idle_source.h"

#include <gio/gio.h>

#include <limits>

#include "platform/linux/gobject_ptr.h"

namespace hoonk {

using linux::GCharPtr;
using linux::GErrorPtr;
using linux::GVariantPtr;

struct MutterIdleSource::State {
  std::optional<Answer> last;
  bool in_flight = false;
};

namespace {

// Keeps the reply short and readable: "The name org.gnome.Mutter.IdleMonitor was not provided by any .service
// files" is what the bus says when Mutter is not there.
std::string reason(const char* what, GError* error) {
  std::string text = what;
  if (error) {
    GErrorPtr owned(error);
    g_dbus_error_strip_remote_error(error);
    text += ": ";
    text += error->message;
  }
  return text;
}

Result<std::chrono::nanoseconds> read_reply(GVariant* reply, GError* error) {
  if (!reply) return make_error(reason("GetIdletime failed", error));
  GVariantPtr owned(reply);
  guint64 ms = 0;
  g_variant_get(reply, "(t)", &ms);
  constexpr auto kMaxMs =
      static_cast<guint64>(std::numeric_limits<std::chrono::nanoseconds::rep>::max() / 1'000'000);
  if (ms > kMaxMs) return make_error("GetIdletime answered an impossible " + std::to_string(ms) + " ms");
  return std::chrono::nanoseconds(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

// NO_AUTO_START: nothing should be launched for us; without an owner the bus answers at once with an error.
constexpr auto kCallFlags = G_DBUS_CALL_FLAGS_NO_AUTO_START;
constexpr int kTimeoutMs = static_cast<int>(MutterIdleSource::kCallTimeout.count());

}  // namespace

Result<std::chrono::nanoseconds> MutterIdleSource::serve(const std::optional<Answer>& answer,
                                                         Clock::time_point now) {
  if (!answer) return make_error("Mutter has not answered yet");
  if (!answer->idle) return answer->idle;
  const auto age = now - answer->at;
  if (age > kMaxAnswerAge)
    return make_error("Mutter's last answer is " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(age).count()) +
                      " ms old");
  return answer->idle.value() + std::max(Clock::duration::zero(), age);
}

MutterIdleSource::MutterIdleSource(GDBusConnection* connection)
    : m_connection(connection), m_cancellable(g_cancellable_new()), m_state(std::make_shared<State>()) {}

Result<std::unique_ptr<MutterIdleSource>> MutterIdleSource::create(const std::string& bus_address) {
  GError* error = nullptr;
  GCharPtr address;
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
  // The one call that is waited for: without an answer this source is not chosen.
  GVariant* reply =
      g_dbus_connection_call_sync(connection, kBusName, kObjectPath, kInterface, "GetIdletime", nullptr,
                                  G_VARIANT_TYPE("(t)"), kCallFlags, kTimeoutMs, nullptr, &error);
  auto first = read_reply(reply, error);
  if (!first) return forward_error(first);
  source->m_state->last = Answer{std::move(first), Clock::now()};
  return source;
}

MutterIdleSource::~MutterIdleSource() {
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
  g_object_unref(m_connection);
}

Result<std::chrono::nanoseconds> MutterIdleSource::idle_time() {
  auto served = serve(m_state->last, Clock::now());
  if (!m_state->in_flight) send_query();
  return served;
}

bool MutterIdleSource::call_pending() const { return m_state->in_flight; }

void MutterIdleSource::send_query() {
  m_state->in_flight = true;
  // The call holds the state, not the source: a reply that comes after the source is gone finds it still
  // there.
  g_dbus_connection_call(
      m_connection, kBusName, kObjectPath, kInterface, "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      kCallFlags, kTimeoutMs, m_cancellable,
      [](GObject* connection, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<State>> state(static_cast<std::shared_ptr<State>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
        (*state)->in_flight = false;
        (*state)->last = Answer{read_reply(reply, error), Clock::now()};
      },
      new std::shared_ptr<State>(m_state));
}

}  // namespace hoonk
