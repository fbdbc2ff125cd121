// The command line's side of the control interface (control_interface.h), on the session bus. Blocking calls:
// the command line has nothing else to do meanwhile.
#include <gio/gio.h>

#include <algorithm>

#include "platform/linux/desktop/control_interface.h"
#include "platform/linux/desktop/session_instance.h"
#include "platform/linux/gobject_ptr.h"
#include "shell/control.h"

namespace hoonk {

namespace {

// Longer than the instance waits for its page (ControlService::kDoneTimeout), so its own answer comes first.
constexpr int kCallTimeoutMs = 30000;
// How long --quit waits for the instance to be gone once it has agreed.
constexpr guint kQuitWaitMs = 20000;

// Also compared as a value: follow() tells a vanished instance from other failures by this exact
// text, so message_of must return it unchanged.
constexpr const char* kNotRunning = "Hoonk is not running";

// Takes over error and frees it on return, after the text has been copied. Stripping removes the
// "GDBus.Error:<name>: " head, so a failed pause reads "cannot pause Hoonk: " and then the plain
// message.
std::string message_of(GError* error, const char* what) {
  linux::GErrorPtr owned(error);
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    return kNotRunning;
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)) {
    g_dbus_error_strip_remote_error(error);
    return std::string("refused: ") + error->message;
  }
  g_dbus_error_strip_remote_error(error);
  return std::string(what) + ": " + error->message;
}

// g_variant_lookup leaves its target alone when a key is missing or has another type, so the
// values set here are the defaults: no State means watching, neither paused nor sounding. Strings
// read with "&s" point into dict and are good only while it lives.
ControlStatus status_from(GVariant* dict) {
  ControlStatus status;
  const gchar* state = "watching";
  const gchar* reason = "";
  gint64 until = 0;
  guint32 threshold = 0;
  guint64 idle = 0;
  g_variant_lookup(dict, "State", "&s", &state);
  g_variant_lookup(dict, "PausedUntil", "x", &until);
  g_variant_lookup(dict, "Threshold", "u", &threshold);
  g_variant_lookup(dict, "QuietReason", "&s", &reason);
  g_variant_lookup(dict, "IdleSeconds", "t", &idle);
  status.state.paused = g_strcmp0(state, "paused") == 0;
  // The value on the bus is scaled by 1000, so 5 becomes 5000. A pause that comes with 0 leaves
  // paused_until at its default.
  if (status.state.paused && until > 0) status.state.paused_until = until * 1000;
  status.state.threshold = threshold;
  status.state.quiet_reason = reason;
  status.idle_seconds = idle;
  guint32 alarm = 0, limit = 0;
  g_variant_lookup(dict, "Alarm", "u", &alarm);
  g_variant_lookup(dict, "AlarmLimit", "u", &limit);
  // The alarm is nonzero exactly while the state is "sounding": sounding with 3 gives 3, sounding
  // with no number gives 1, and any other state gives 0 even if a number was sent.
  status.state.alarm = g_strcmp0(state, "sounding") == 0 ? std::max<guint32>(alarm, 1) : 0;
  status.state.alarm_limit = limit;
  // The reason whole, so that this side words it in its own language; an older Hoonk gives only the line.
  if (GVariant* why = g_variant_lookup_value(dict, "Reason", G_VARIANT_TYPE("a{sv}"))) {
    const gchar* text = nullptr;
    // text is shared by the four lookups, so each field is set only when its own key was found;
    // otherwise it would take the previous key's string.
    if (g_variant_lookup(why, "kind", "&s", &text)) status.state.reason.kind = text;
    if (g_variant_lookup(why, "appId", "&s", &text)) status.state.reason.app_id = text;
    if (g_variant_lookup(why, "appName", "&s", &text)) status.state.reason.app_name = text;
    if (g_variant_lookup(why, "detail", "&s", &text)) status.state.reason.detail = text;
    gint64 reason_until = 0;
    if (g_variant_lookup(why, "until", "x", &reason_until)) status.state.reason.until = reason_until * 1000;
    guint32 count = 0;
    if (g_variant_lookup(why, "count", "u", &count)) status.state.reason.count = count;
    // g_variant_lookup_value returned a reference of our own, unlike the borrowed strings read
    // from it.
    g_variant_unref(why);
  }
  return status;
}

class DbusControlClient final : public ControlClient {
 public:
  // Takes over the caller's reference to bus. The path and the interface are worked out from
  // m_name, not from identifier, which has been moved from by then; this relies on m_name being
  // declared before both.
  DbusControlClient(GDBusConnection* bus, std::string identifier)
      : m_bus(bus),
        m_name(std::move(identifier)),
        m_path(linux::SessionInstance::object_path(m_name)),
        m_interface(linux::control_interface_name(m_name)) {}

  Result<ControlStatus> status() override {
    // Demanding "(a{sv})" makes a reply of another shape an error here, so taking child 0 as the
    // dictionary below is sound.
    auto reply = call("GetStatus", nullptr, G_VARIANT_TYPE("(a{sv})"), "cannot read Hoonk's status");
    if (!reply) return forward_error(reply);
    linux::GVariantPtr dict(g_variant_get_child_value(reply.value().get(), 0));
    return status_from(dict.get());
  }

  Result<void> pause_for(std::uint32_t seconds) override {
    return done(call("Pause", g_variant_new("(u)", seconds), nullptr, "cannot pause Hoonk"));
  }
  Result<void> pause_until(std::int64_t until) override {
    // g_variant_new is variadic and converts nothing, so the argument must have exactly the width
    // that "x" reads.
    return done(call("PauseUntil", g_variant_new("(x)", static_cast<gint64>(until)), nullptr, "cannot pause Hoonk"));
  }
  Result<void> resume() override { return done(call("Resume", nullptr, nullptr, "cannot resume Hoonk")); }

  Result<void> quit() override {
    // Watched before asking, so that a quick exit is not missed.
    Loop loop;
    guint watch = watch_name(loop);
    // Blocks without running the main context, so a vanishing that happens meanwhile is not
    // dispatched yet and ends the loop once it runs below.
    auto asked = call("Quit", nullptr, nullptr, "cannot quit Hoonk");
    if (!asked) {
      // The watch holds a pointer to the local loop, so it must end on this early return too.
      g_bus_unwatch_name(watch);
      return forward_error(asked);
    }
    guint timer = g_timeout_add(kQuitWaitMs, &Loop::time_out, &loop);
    g_main_loop_run(loop.loop);
    // A timer that fired has already removed itself by returning G_SOURCE_REMOVE; removing its id
    // again would make GLib complain.
    if (!loop.timed_out) g_source_remove(timer);
    g_bus_unwatch_name(watch);
    if (loop.timed_out) return make_error("Hoonk agreed to quit but still runs");
    return {};
  }

  // Blocks for as long as the instance can be followed and so returns only with an error: the
  // first read failed, a later one did, or the name lost its owner. changed runs on this thread,
  // once for the first status and then after each change signal.
  Result<void> follow(const std::function<void(const ControlStatus&)>& changed) override {
    Loop loop;
    struct Follow {
      DbusControlClient* self;
      const std::function<void(const ControlStatus&)>* changed;
      Loop* loop;
      std::string error;
    } state{this, &changed, &loop, {}};
    // Subscribed first, then read: a change in between is printed rather than lost.
    guint subscription = g_dbus_connection_signal_subscribe(
        m_bus.get(), m_name.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged", m_path.c_str(),
        m_interface.c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
          auto* follow = static_cast<Follow*>(data);
          // The signal's own arguments are ignored and the whole status is read again, so changed
          // gets a complete picture each time.
          auto now = follow->self->status();
          if (now) {
            (*follow->changed)(now.value());
          } else if (now.error() != kNotRunning) {
            follow->error = now.error();
            g_main_loop_quit(follow->loop->loop);
          }
        },
        &state, nullptr);
    guint watch = watch_name(loop);
    auto first = status();
    if (first) changed(first.value());
    // Skipped when the first read failed, but the watch and the subscription are ended either way,
    // as both point to locals of this function.
    if (first) g_main_loop_run(loop.loop);
    g_bus_unwatch_name(watch);
    g_dbus_connection_signal_unsubscribe(m_bus.get(), subscription);
    if (!first) return forward_error(first);
    if (!state.error.empty()) return make_error(state.error);
    return make_error("Hoonk went away");
  }

 private:
  // A main loop on the default context, plus whether the timer or something else ended it.
  // Callbacks hold its address, so it must stay in place until they are removed.
  struct Loop {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool timed_out = false;
    ~Loop() { g_main_loop_unref(loop); }
    static gboolean time_out(gpointer data) {
      auto* self = static_cast<Loop*>(data);
      self->timed_out = true;
      g_main_loop_quit(self->loop);
      return G_SOURCE_REMOVE;
    }
  };

  // Ends `loop` when the instance's name has no owner (also at once, when it has none already).
  guint watch_name(Loop& loop) {
    // The raw pointer to loop obliges each caller to unwatch before its Loop goes out of scope.
    return g_bus_watch_name_on_connection(
        m_bus.get(), m_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<Loop*>(data)->loop); },
        &loop, nullptr);
  }

  Result<linux::GVariantPtr> call(const char* method, GVariant* parameters, const GVariantType* reply_type,
                                  const char* what) {
    GError* error = nullptr;
    // Without auto-start, a command sent to an absent instance fails instead of launching one, and
    // message_of words that failure as kNotRunning.
    GVariant* reply = g_dbus_connection_call_sync(m_bus.get(), m_name.c_str(), m_path.c_str(), m_interface.c_str(),
                                                  method, parameters, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, &error);
    if (!reply) return make_error(message_of(error, what));
    return linux::GVariantPtr(reply);
  }

  // Drops the reply's content and keeps only success or the reason for failure.
  static Result<void> done(const Result<linux::GVariantPtr>& reply) {
    if (!reply) return forward_error(reply);
    return {};
  }

  linux::GObjectPtr<GDBusConnection> m_bus;
  std::string m_name, m_path, m_interface;
};

}  // namespace

// The identifier doubles as the bus name of the instance. A client is handed out only if that name
// has an owner now; should the owner leave later, the client's own calls report it.
Result<std::unique_ptr<ControlClient>> connect_control_client(const std::string& identifier) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    // Frees the error at the end of this block, after its message has been copied into the result.
    linux::GErrorPtr owned(error);
    return make_error(std::string(kNotRunning) + " (no session bus: " + error->message + ")");
  }
  // The client now holds the bus reference, so the error returns below release it too, while the
  // raw pointer stays usable for the query.
  auto client = std::make_unique<DbusControlClient>(bus, identifier);
  // Put to the bus daemon itself, which answers whether or not the instance exists, so absence
  // comes back as false and not as an error.
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!owned) return make_error(message_of(error, "cannot reach the session bus"));
  gboolean has_owner = FALSE;
  g_variant_get(owned, "(b)", &has_owner);
  g_variant_unref(owned);
  if (!has_owner) return make_error(kNotRunning);
  return std::unique_ptr<ControlClient>(std::move(client));
}

}  // namespace hoonk
