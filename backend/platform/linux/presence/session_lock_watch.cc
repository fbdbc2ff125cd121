/*
 * Tells whether the screen is locked by combining independent sources: the LockedHint property of
 * a logind session on the system bus, and each listed screen saver on the session bus. The
 * constructor opens a connection for each bus address it was given; once a bus is there, services
 * are followed, and their appearance starts the questions. Answers and signals all end in
 * set_logind() or set_screen_saver(), which store one source's word and call m_changed only when
 * the combined active() flips. A source whose service or bus goes away counts as not locked.
 */
#include "platform/linux/presence/session_lock_watch.h"

#include <gio/gio.h>

#include <utility>

#include "platform/linux/dbus/dbus_call.h"

namespace hoonk::linux {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace

ScreenSaverService gnome_screen_saver() {
  return {"GNOME screen saver", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"};
}

ScreenSaverService freedesktop_screen_saver() {
  return {"freedesktop screen saver", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
          "org.freedesktop.ScreenSaver"};
}

// Callbacks keep this object's address, so each one lives behind its own unique_ptr and must
// outlast its question and its followed service.
struct SessionLockWatch::ScreenSaver {
  ScreenSaverService service;
  std::unique_ptr<FollowedService> followed;
  DBusQuestion question;
  bool active = false;
};

SessionLockWatch::SessionLockWatch(Options options, std::shared_ptr<Console> console)
    : m_options(std::move(options)), m_console(std::move(console)) {
  std::string sources;
  // A comma goes before each label but the first: "logind", then "logind, GNOME screen saver".
  auto add = [&](const std::string& label) { sources += (sources.empty() ? "" : ", ") + label; };
  if (!m_options.system_bus_address.empty()) add("logind");
  for (const auto& service : m_options.screen_savers) {
    auto saver = std::make_unique<ScreenSaver>();
    saver->service = service;
    if (!m_options.session_bus_address.empty()) add(service.label);
    // Kept even without a session bus address; it is then never asked and stays inactive.
    m_screen_savers.push_back(std::move(saver));
  }
  // Fixed here from the addresses and services given, so it names what may be asked, not what has
  // answered.
  m_name = "the screen is locked (" + (sources.empty() ? std::string("nothing to ask") : sources) + ")";

  // Must come after the loop above, as the message lists the labels in m_screen_savers.
  if (m_options.system_bus_address.empty()) {
    say_logind_unavailable("no system bus");
  } else {
    m_system = std::make_unique<BusConnection>(
        m_options.system_bus_address,
        [this](GDBusConnection* bus, const std::string& error) { on_system_bus(bus, error); },
        [this] {
          // The system bus is gone, and logind's word with it.
          m_logind_question.cancel();
          // The question is cancelled first, so that a late answer cannot set the lock again.
          set_logind(false);
        });
  }
  if (!m_options.session_bus_address.empty()) {
    m_session = std::make_unique<BusConnection>(
        m_options.session_bus_address,
        [this](GDBusConnection* bus, const std::string& error) { on_session_bus(bus, error); },
        [this] {
          for (auto& saver : m_screen_savers) {
            saver->question.cancel();
            set_screen_saver(*saver, false);
          }
        });
  }
}

SessionLockWatch::~SessionLockWatch() {
  // Every callback still on its way sees its cancellable cancelled and touches nothing of ours.
  m_logind_question.cancel();
  m_logind.reset();
  m_session_properties.reset();
  for (auto& saver : m_screen_savers) {
    saver->question.cancel();
    saver->followed.reset();
  }
  // The connections go last: the subscription and the followed services above were made on their
  // buses.
  m_system.reset();
  m_session.reset();
}

// One source is enough: with logind saying unlocked and one screen saver active, the screen counts
// as locked.
bool SessionLockWatch::active() const {
  if (m_logind_locked) return true;
  for (const auto& saver : m_screen_savers)
    if (saver->active) return true;
  return false;
}

// ---- logind ----

void SessionLockWatch::on_system_bus(GDBusConnection* bus, const std::string& error) {
  if (!bus) return say_logind_unavailable("no system bus (" + error + ")");
  // Told at once of logind's presence or absence, then of every change.
  m_logind = std::make_unique<FollowedService>(
      bus, kLogind,
      FollowedService::Handlers{[this](const std::string&) { look_up_session(0); },
                                [this] {
                                  forget_session();
                                  say_logind_unavailable("logind is not on the system bus");
                                },
                                {}});
}

// The session that owns this process; where logind puts the process in none (a service started outside the
// login session), the one XDG_SESSION_ID names, then the user's own display session ("auto").
void SessionLockWatch::look_up_session(std::size_t step) {
  // Each step starts with no session, no open question and logind's word at unlocked.
  forget_session();
  GVariant* parameters = nullptr;
  const char* method = "GetSession";
  if (step == 0) {
    method = "GetSessionByPID";
    parameters = g_variant_new("(u)", m_options.pid);
  } else if (step == 1 && !m_options.session_id.empty()) {
    parameters = g_variant_new("(s)", m_options.session_id.c_str());
  } else if (step <= 2) {
    // Step 1 without a session id lands here too. Moving on to 2 keeps "auto" from being asked
    // twice: the steps then run 0, 2, 3, and 3 gives up.
    step = 2;
    parameters = g_variant_new("(s)", "auto");
  } else {
    return say_logind_unavailable("logind knows no session of this process (" + m_lookup_error + ")");
  }
  m_logind_question.ask(
      m_system->bus(), {kLogind, kLogindPath, kManager, method}, parameters,
      [this, step](DBusReply reply) {
        if (!reply) {
          // Overwritten at each failed step, so the final message gives the reason of the last
          // one.
          m_lookup_error = reply.error();
          return look_up_session(step + 1);
        }
        const char* path = nullptr;
        // `&o` borrows the string from the reply; follow_session() makes its own copy, which later
        // questions need.
        g_variant_get(reply.value().get(), "(&o)", &path);
        follow_session(path);
      },
      {G_VARIANT_TYPE("(o)")});
}

void SessionLockWatch::follow_session(const std::string& path) {
  m_session_path = path;
  m_session_properties = std::make_unique<BusSignalSubscription>(
      m_system->bus(), BusSignalSubscription::Match{kLogind, kProperties, "PropertiesChanged", path, kSession},
      [this](const std::string&, const std::string&, GVariant* parameters) { on_session_properties(parameters); });
  // Asked after subscribing, so that no change between the answer and the subscription is missed.
  ask_locked_hint();
}

void SessionLockWatch::ask_locked_hint() {
  m_logind_question.ask(
      m_system->bus(), {kLogind, m_session_path, kProperties, "Get"},
      g_variant_new("(ss)", kSession, "LockedHint"),
      [this](DBusReply reply) {
        // A logind too old to have the property, or one that cannot answer, says nothing of a lock.
        bool locked = false;
        if (reply) {
          // Get answers with a variant inside a tuple: the first child is the `v` itself, and it
          // takes a second unwrapping to reach the boolean.
          GVariantPtr value(g_variant_get_child_value(reply.value().get(), 0));
          GVariantPtr inner(g_variant_get_variant(value.get()));
          if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN)) locked = g_variant_get_boolean(inner.get());
        }
        set_logind(locked);
      },
      {G_VARIANT_TYPE("(v)")});
}

// The signal carries the interface, the changed properties with their values, and the names of
// those that changed without a value being sent. A LockedHint in the second part is used as it
// stands; one in the third has to be asked for.
void SessionLockWatch::on_session_properties(GVariant* parameters) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  gboolean locked = FALSE;
  // False also when LockedHint is there but is not a boolean; `locked` is then not used.
  const bool told = g_variant_lookup(changed, "LockedHint", "b", &locked);
  g_variant_unref(changed);
  if (told) {
    // The newest word wins over a question still open.
    m_logind_question.cancel();
    return set_logind(locked);
  }
  GVariant* invalidated = g_variant_get_child_value(parameters, 2);
  gsize count = 0;
  // The array is ours but its strings still belong to `invalidated`, so only the array is freed,
  // and the names are read before the unref.
  const char** names = g_variant_get_strv(invalidated, &count);
  bool ask = false;
  for (gsize i = 0; i < count; ++i) ask = ask || std::string_view(names[i]) == "LockedHint";
  g_free(names);
  g_variant_unref(invalidated);
  if (ask) ask_locked_hint();
}

// Used before every lookup step and when logind leaves the bus. Question and subscription are
// dropped before the flag is cleared, so nothing about the old session can set it afterwards.
void SessionLockWatch::forget_session() {
  m_logind_question.cancel();
  m_session_properties.reset();
  m_session_path.clear();
  set_logind(false);
}

// Compares the combined state, not logind's flag alone: if a screen saver is already active,
// logind going from false to true changes nothing for the listener.
void SessionLockWatch::set_logind(bool locked) {
  const bool before = active();
  m_logind_locked = locked;
  if (active() != before && m_changed) m_changed();
}

void SessionLockWatch::say_logind_unavailable(const std::string& why) {
  // Only the first reason is printed; a later failure, or logind leaving again, stays quiet.
  if (std::exchange(m_said_unavailable, true)) return;
  std::string watched;
  if (!m_options.session_bus_address.empty())
    for (const auto& saver : m_screen_savers) watched += (watched.empty() ? "" : ", ") + saver->service.label;
  m_console->out("Screen lock: " + why + "; " +
                 (watched.empty() ? std::string("no lock is watched") : "watching only " + watched));
}

// ---- screen savers ----

void SessionLockWatch::on_session_bus(GDBusConnection* bus, const std::string&) {
  // No session bus: nothing to ask there, and nothing locked by its word.
  if (!bus) return;
  for (auto& saver : m_screen_savers) {
    const auto& s = saver->service;
    ScreenSaver* one = saver.get();
    // The service's appearance asks for the present state, its departure clears it, and
    // ActiveChanged brings the new state with it.
    saver->followed = std::make_unique<FollowedService>(
        bus, s.bus_name,
        FollowedService::Handlers{[this, one](const std::string&) { ask_screen_saver(*one); },
                                  [this, one] {
                                    one->question.cancel();
                                    set_screen_saver(*one, false);
                                  },
                                  [this, one](const std::string&, const std::string&, GVariant* parameters) {
                                    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
                                    gboolean active = FALSE;
                                    g_variant_get(parameters, "(b)", &active);
                                    // The signal is newer than a GetActive still open, whose
                                    // answer would otherwise overwrite it.
                                    one->question.cancel();
                                    set_screen_saver(*one, active);
                                  }},
        FollowedService::Signals{s.interface, "ActiveChanged", "", ""});
  }
}

// The reply uses `saver` by reference, which holds because the destructor cancels the question
// before the screen savers are destroyed.
void SessionLockWatch::ask_screen_saver(ScreenSaver& saver) {
  const auto& s = saver.service;
  saver.question.ask(
      m_session->bus(), {s.bus_name, s.object_path, s.interface, "GetActive"}, nullptr,
      [this, &saver](DBusReply reply) {
        // A screen saver without GetActive (some only take inhibitions) or one that cannot answer: not
        // locked.
        gboolean active = FALSE;
        if (reply) g_variant_get(reply.value().get(), "(b)", &active);
        set_screen_saver(saver, active);
      },
      {G_VARIANT_TYPE("(b)")});
}

// When two screen savers report the same lock, the first calls m_changed and the second does not;
// unlocking is told once the last source has cleared. `this->` is needed because the parameter
// hides the method.
void SessionLockWatch::set_screen_saver(ScreenSaver& saver, bool active) {
  const bool before = this->active();
  saver.active = active;
  if (this->active() != before && m_changed) m_changed();
}

}  // namespace hoonk::linux
