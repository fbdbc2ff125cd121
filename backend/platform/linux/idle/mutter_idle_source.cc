#include "platform/linux/idle/mutter_idle_source.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/linux/gobject_ptr.h"

namespace hoonk {

using linux::GCharPtr;
using linux::GErrorPtr;
using linux::GVariantPtr;
using Clock = MutterIdleTracker::Clock;

namespace {

// Keeps the reply short and readable: "The name org.gnome.Mutter.IdleMonitor was not provided by any .service
// files" is what the bus says when Mutter is not there.
std::string reason(const std::string& what, GError* error) {
  std::string text = what;
  if (error) {
    GErrorPtr owned(error);
    g_dbus_error_strip_remote_error(error);
    text += ": ";
    text += error->message;
  }
  return text;
}

Result<std::chrono::nanoseconds> read_idletime(GVariant* reply, GError* error) {
  if (!reply) return make_error(reason("GetIdletime failed", error));
  GVariantPtr owned(reply);
  guint64 ms = 0;
  g_variant_get(reply, "(t)", &ms);
  // Checked here, before the milliseconds become nanoseconds, so that no answer can overflow.
  constexpr auto kMaxMs = static_cast<guint64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(MutterIdleTracker::kMaxIdle).count());
  if (ms > kMaxMs)
    return make_error("Mutter answered an impossible idle time of " + std::to_string(ms) + " ms");
  return std::chrono::nanoseconds(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
}

Result<std::uint32_t> read_watch_id(const char* method, GVariant* reply, GError* error) {
  if (!reply) return make_error(reason(std::string(method) + " failed", error));
  GVariantPtr owned(reply);
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  if (id == 0) return make_error(std::string(method) + " answered no watch");
  return id;
}

using Deadline = std::chrono::steady_clock::time_point;

// What is left of the start's time, in milliseconds for a call's timeout; 0 once it is spent.
int remaining_ms(Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A private connection to the bus at `address`, or an error once `deadline` passes: a bus daemon that takes
// the connection and never answers must not hold the start. The handshake runs on GDBus's own thread; this
// thread waits in a main context of its own, so nothing else of the GTK loop runs meanwhile.
Result<GDBusConnection*> connect_within(const char* address, Deadline deadline) {
  struct Outcome {
    GDBusConnection* connection = nullptr;
    GError* error = nullptr;
    bool done = false;
    ~Outcome() {
      if (connection) g_object_unref(connection);
      if (error) g_error_free(error);
    }
  };
  auto outcome = std::make_shared<Outcome>();
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> held(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& o = **held;
        o.connection = g_dbus_connection_new_for_address_finish(result, &o.error);
        o.done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  // Wakes the wait at the deadline; a cancelled handshake then gets a moment to wind up.
  bool timed_out = false;
  auto wake_at = [context](int ms, bool* flag) {
    GSource* timer = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(
        timer,
        [](gpointer data) {
          *static_cast<bool*>(data) = true;
          return G_SOURCE_REMOVE;
        },
        flag, nullptr);
    g_source_attach(timer, context);
    return timer;
  };
  GSource* timer = wake_at(remaining_ms(deadline), &timed_out);
  while (!outcome->done && !timed_out) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  if (!outcome->done) {
    g_cancellable_cancel(cancellable);
    bool given_up = false;
    GSource* grace = wake_at(200, &given_up);
    while (!outcome->done && !given_up) g_main_context_iteration(context, TRUE);
    g_source_destroy(grace);
    g_source_unref(grace);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(cancellable);
  if (!outcome->done || (outcome->error && g_error_matches(outcome->error, G_IO_ERROR, G_IO_ERROR_CANCELLED)))
    return make_error("cannot connect to the session bus: it did not answer within " +
                      std::to_string(MutterIdleSource::kStartTimeout.count()) + " ms");
  if (!outcome->connection) {
    GError* error = std::exchange(outcome->error, nullptr);
    return make_error(reason("cannot connect to the session bus", error));
  }
  return std::exchange(outcome->connection, nullptr);
}

// NO_AUTO_START: nothing should be launched for us; without an owner the bus answers at once with an error.
constexpr auto kCallFlags = G_DBUS_CALL_FLAGS_NO_AUTO_START;
constexpr int kTimeoutMs = static_cast<int>(MutterIdleSource::kCallTimeout.count());
constexpr guint64 kIdleWatchMs = MutterIdleSource::kIdleWatch.count();

}  // namespace

struct MutterIdleSource::State : std::enable_shared_from_this<State> {
  GDBusConnection* connection = nullptr;  // owned
  GCancellable* cancellable = g_cancellable_new();
  guint fired_subscription = 0;
  guint owner_subscription = 0;
  bool closed = false;

  std::string owner;        // the unique name that owns kBusName now; empty while nobody does
  unsigned generation = 0;  // counts owners: a reply meant for an earlier one is not believed
  std::uint32_t idle_watch = 0;
  std::uint32_t active_watch = 0;
  std::uint32_t fired_early = 0;  // a watch that fired before the reply that named it was handled
  bool query_in_flight = false;
  bool query_again = false;  // send another query once the one on its way is answered
  bool adding_idle_watch = false;
  bool arming_active_watch = false;
  MutterIdleTracker tracker;

  ~State() {
    g_object_unref(cancellable);
    if (connection) g_object_unref(connection);
  }

  // An asynchronous call to Mutter; `done` runs with the reply (or the error) on the main context, told
  // whether the owner it was sent to still owns the name. Nothing runs once the source is gone.
  void call(const char* method, GVariant* parameters, const GVariantType* reply_type,
            std::function<void(State&, GVariant*, GError*, bool current)> done) {
    struct Pending {
      std::shared_ptr<State> state;
      unsigned generation;
      std::function<void(State&, GVariant*, GError*, bool)> done;
    };
    g_dbus_connection_call(
        connection, kBusName, kObjectPath, kInterface, method, parameters, reply_type, kCallFlags, kTimeoutMs,
        cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          State& state = *pending->state;
          if (state.closed) {
            if (reply) g_variant_unref(reply);
            if (error) g_error_free(error);
            return;
          }
          pending->done(state, reply, error, pending->generation == state.generation);
        },
        new Pending{shared_from_this(), generation, std::move(done)});
  }

  void send_query() {
    query_in_flight = true;
    query_again = false;
    const auto sent = Clock::now();
    call("GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
         [sent](State& s, GVariant* reply, GError* error, bool current) {
           s.query_in_flight = false;
           auto idle = read_idletime(reply, error);
           if (current) s.tracker.answered(std::move(idle), sent, Clock::now());
           if (s.query_again) s.send_query();
           s.keep_watches();
         });
  }

  // Asks for a GetIdletime answer that is newer than everything sent so far.
  void query_soon() {
    if (query_in_flight)
      query_again = true;
    else
      send_query();
  }

  // The idle watch is always wanted; the user-active watch whenever input has yet to be seen since the user
  // went idle. Each is asked for once at a time.
  void keep_watches() {
    if (owner.empty()) return;
    if (!idle_watch && !adding_idle_watch) {
      adding_idle_watch = true;
      call("AddIdleWatch", g_variant_new("(t)", kIdleWatchMs), G_VARIANT_TYPE("(u)"),
           [](State& s, GVariant* reply, GError* error, bool current) {
             s.adding_idle_watch = false;
             auto id = read_watch_id("AddIdleWatch", reply, error);
             if (current && id) s.idle_watch = id.value();
             s.keep_watches();
           });
    }
    if (!active_watch && !arming_active_watch && !tracker.active()) {
      arming_active_watch = true;
      call("AddUserActiveWatch", nullptr, G_VARIANT_TYPE("(u)"),
           [](State& s, GVariant* reply, GError* error, bool current) {
             s.arming_active_watch = false;
             auto id = read_watch_id("AddUserActiveWatch", reply, error);
             if (!current || !id) return;
             if (s.fired_early == id.value()) {
               s.fired_early = 0;
               s.tracker.user_active(Clock::now());
               return;
             }
             s.active_watch = id.value();
             // Input between the idle watch and the arming is only seen by a query sent after it.
             s.query_soon();
           });
    }
  }

  void on_watch_fired(const char* sender, std::uint32_t id) {
    if (owner.empty() || owner != sender) return;
    const auto now = Clock::now();
    if (id == active_watch) {
      active_watch = 0;  // one-shot: Mutter has dropped it
      tracker.user_active(now);
    } else if (id == idle_watch) {
      tracker.idled(now);
      keep_watches();
    } else if (arming_active_watch) {
      fired_early = id;
    }
  }

  void on_owner_changed(const char* new_owner) {
    owner = new_owner;
    ++generation;
    idle_watch = 0;
    active_watch = 0;
    fired_early = 0;
    tracker.forget();
    if (owner.empty()) return;
    keep_watches();
    query_soon();
  }
};

MutterIdleSource::MutterIdleSource(std::shared_ptr<State> state) : m_state(std::move(state)) {}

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
  // away (exit-on-close), and ours must only fail its queries. Mutter drops our watches when it closes.
  const Deadline deadline = std::chrono::steady_clock::now() + kStartTimeout;
  auto connected = connect_within(address.get(), deadline);
  if (!connected) return forward_error(connected);
  GDBusConnection* connection = connected.value();
  auto state = std::make_shared<State>();
  state->connection = connection;
  std::unique_ptr<MutterIdleSource> source(new MutterIdleSource(state));
  // Each call waits at most its own timeout and never past the start's deadline (1 ms once that is spent:
  // GDBus reads 0 as its default of 25 seconds).
  auto start_timeout = [deadline] { return std::max(1, std::min(kTimeoutMs, remaining_ms(deadline))); };

  // The calls that are waited for, in this order: whoever owns the name, both watches, then the count, so
  // that input after the count is sure to fire the user-active watch.
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner",
                                                g_variant_new("(s)", kBusName), G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, start_timeout(), nullptr, &error);
  if (!reply) return make_error(reason(std::string(kBusName) + " is not on the session bus", error));
  const char* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  state->owner = owner;
  g_variant_unref(reply);

  // Each subscription holds the state until GDBus lets it go, after the source's destructor removed it.
  const auto hold = [&state] { return static_cast<gpointer>(new std::shared_ptr<State>(state)); };
  const GDestroyNotify release = [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); };
  state->owner_subscription = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      kBusName, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
         gpointer data) {
        auto* s = static_cast<std::shared_ptr<State>*>(data)->get();
        const char* new_owner = nullptr;
        if (s->closed || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
        g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
        s->on_owner_changed(new_owner);
      },
      hold(), release);
  state->fired_subscription = g_dbus_connection_signal_subscribe(
      connection, kBusName, kInterface, "WatchFired", kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* parameters,
         gpointer data) {
        auto* s = static_cast<std::shared_ptr<State>*>(data)->get();
        if (s->closed || !sender || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        s->on_watch_fired(sender, id);
      },
      hold(), release);

  reply = g_dbus_connection_call_sync(connection, kBusName, kObjectPath, kInterface, "AddIdleWatch",
                                      g_variant_new("(t)", kIdleWatchMs), G_VARIANT_TYPE("(u)"), kCallFlags,
                                      start_timeout(), nullptr, &error);
  auto idle_watch = read_watch_id("AddIdleWatch", reply, error);
  if (!idle_watch) return forward_error(idle_watch);
  state->idle_watch = idle_watch.value();
  reply = g_dbus_connection_call_sync(connection, kBusName, kObjectPath, kInterface, "AddUserActiveWatch",
                                      nullptr, G_VARIANT_TYPE("(u)"), kCallFlags, start_timeout(), nullptr,
                                      &error);
  auto active_watch = read_watch_id("AddUserActiveWatch", reply, error);
  if (!active_watch) return forward_error(active_watch);
  state->active_watch = active_watch.value();

  const auto sent = Clock::now();
  reply = g_dbus_connection_call_sync(connection, kBusName, kObjectPath, kInterface, "GetIdletime", nullptr,
                                      G_VARIANT_TYPE("(t)"), kCallFlags, start_timeout(), nullptr, &error);
  auto first = read_idletime(reply, error);
  if (!first) return forward_error(first);
  state->tracker.answered(std::move(first), sent, Clock::now());
  return source;
}

MutterIdleSource::~MutterIdleSource() {
  State& s = *m_state;
  s.closed = true;
  g_cancellable_cancel(s.cancellable);
  if (s.owner_subscription) g_dbus_connection_signal_unsubscribe(s.connection, s.owner_subscription);
  if (s.fired_subscription) g_dbus_connection_signal_unsubscribe(s.connection, s.fired_subscription);
  g_dbus_connection_close_sync(s.connection, nullptr, nullptr);
}

Result<std::chrono::nanoseconds> MutterIdleSource::idle_time() {
  State& s = *m_state;
  s.keep_watches();
  auto served = s.tracker.idle_time(Clock::now());
  if (!s.query_in_flight) s.send_query();
  return served;
}

bool MutterIdleSource::call_pending() const {
  const State& s = *m_state;
  return s.query_in_flight || s.adding_idle_watch || s.arming_active_watch;
}

bool MutterIdleSource::user_active_watch_armed() const { return m_state->active_watch != 0; }

}  // namespace hoonk
