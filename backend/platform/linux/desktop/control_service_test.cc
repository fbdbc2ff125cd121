#include "platform/linux/desktop/control_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using hoonk::testing::SessionBus;
using hoonk::testing::spin_until;

constexpr const char* kId = "io.github.hoonk.Test";
constexpr const char* kPath = "/io/github/hoonk/Test";
constexpr const char* kInterface = "io.github.hoonk.Test1";

// The instance as the service sees it: requests are kept for the test to answer.
class FakeTarget final : public ControlTarget {
 public:
  ControlState now{.threshold = 180};
  std::vector<std::pair<std::optional<std::int64_t>, Done>> asked;  // until (none: resume), done
  std::vector<Ticket> cancelled;
  std::vector<ChangeListener> listeners;
  int shown = 0;
  int quits = 0;

  ControlState state() const override { return now; }
  std::uint64_t idle_seconds() override { return 7; }
  void on_change(ChangeListener listener) override { listeners.push_back(std::move(listener)); }
  Ticket pause_until(std::int64_t until, Done done) override { return ask(until, std::move(done)); }
  Ticket resume(Done done) override { return ask(std::nullopt, std::move(done)); }
  void cancel(Ticket ticket) override { cancelled.push_back(ticket); }
  void show() override { ++shown; }
  void quit() override { ++quits; }

  void change(ControlState next) {
    const ControlState before = std::exchange(now, next);
    for (auto& listener : listeners) listener(before, now);
  }

 private:
  Ticket ask(std::optional<std::int64_t> until, Done done) {
    asked.emplace_back(until, std::move(done));
    return asked.size();
  }
};

GDBusConnection* connect(const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  EXPECT_TRUE(connection) << (error ? error->message : "");
  return connection;
}

// A call of another connection, answered while the test spins the loop the service runs on.
struct Call {
  GVariant* reply = nullptr;
  std::string error;  // the D-Bus error name, then the message
  bool done = false;
  ~Call() {
    if (reply) g_variant_unref(reply);
  }
};

class ControlServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = SessionBus::start();
    ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
    m_bus = std::move(bus).value();
    m_service_side = connect(m_bus->address());
    m_caller = connect(m_bus->address());
  }
  void TearDown() override {
    m_service.reset();
    if (m_service_side) g_object_unref(m_service_side);
    if (m_caller) g_object_unref(m_caller);
  }

  void offer(uid_t owner = geteuid(), std::chrono::milliseconds timeout = ControlService::kDoneTimeout) {
    auto service = ControlService::create(m_service_side, kId, kPath, m_target, owner, timeout);
    ASSERT_TRUE(service.ok()) << service.error();
    m_service = std::move(service).value();
  }

  std::unique_ptr<Call> call(const char* interface, const char* method, GVariant* parameters = nullptr) {
    auto result = std::make_unique<Call>();
    g_dbus_connection_call(
        m_caller, g_dbus_connection_get_unique_name(m_service_side), kPath, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 20000, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
          auto* call = static_cast<Call*>(data);
          GError* error = nullptr;
          call->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), async, &error);
          if (error) {
            char* name = g_dbus_error_get_remote_error(error);
            g_dbus_error_strip_remote_error(error);
            call->error = std::string(name ? name : "") + ": " + error->message;
            g_free(name);
            g_error_free(error);
          }
          call->done = true;
        },
        result.get());
    return result;
  }
  std::unique_ptr<Call> answered(const char* interface, const char* method, GVariant* parameters = nullptr) {
    auto result = call(interface, method, parameters);
    EXPECT_TRUE(spin_until([&] { return result->done; })) << method;
    return result;
  }

  std::unique_ptr<SessionBus> m_bus;
  GDBusConnection* m_service_side = nullptr;
  GDBusConnection* m_caller = nullptr;
  FakeTarget m_target;
  std::unique_ptr<ControlService> m_service;
};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST_F(ControlServiceTest, APauseIsAnsweredOnceTheInstanceHasPaused) {
  offer();
  const std::int64_t before = now_ms();
  auto pause = call(kInterface, "Pause", g_variant_new("(u)", 1800u));
  ASSERT_TRUE(spin_until([&] { return !m_target.asked.empty(); }));
  ASSERT_TRUE(m_target.asked[0].first);
  EXPECT_GE(*m_target.asked[0].first, before + 1800 * 1000);
  EXPECT_LE(*m_target.asked[0].first, now_ms() + 1800 * 1000);
  spin_until([] { return false; }, 200ms);
  EXPECT_FALSE(pause->done) << "not before the instance has paused";
  m_target.asked[0].second({});
  ASSERT_TRUE(spin_until([&] { return pause->done; }));
  EXPECT_EQ(pause->error, "");

  const gint64 end = now_ms() / 1000 + 600;
  auto until = call(kInterface, "PauseUntil", g_variant_new("(x)", end));
  ASSERT_TRUE(spin_until([&] { return m_target.asked.size() == 2; }));
  EXPECT_EQ(m_target.asked[1].first, end * 1000);
  m_target.asked[1].second({});
  ASSERT_TRUE(spin_until([&] { return until->done; }));
  EXPECT_EQ(until->error, "");
}

TEST_F(ControlServiceTest, ARequestNotCarriedOutInTimeFailsAndIsForgotten) {
  offer(geteuid(), 300ms);
  auto resume = call(kInterface, "Resume");
  ASSERT_TRUE(spin_until([&] { return resume->done; }));
  EXPECT_EQ(resume->error.substr(0, resume->error.find(':')), "io.github.hoonk.Hoonk1.Error.NotDone");
  EXPECT_EQ(m_target.cancelled, std::vector<ControlTarget::Ticket>{1});
  m_target.asked[0].second({});  // too late: nothing more is sent, nothing breaks
  spin_until([] { return false; }, 100ms);
}

TEST_F(ControlServiceTest, RefusesWhatCannotBeAPause) {
  offer();
  struct Case {
    const char* method;
    GVariant* parameters;
  };
  const Case cases[] = {{"Pause", g_variant_new("(u)", 0u)},
                        {"Pause", g_variant_new("(u)", 367u * 24 * 3600)},
                        {"PauseUntil", g_variant_new("(x)", gint64{now_ms() / 1000 - 1})},
                        {"PauseUntil", g_variant_new("(x)", gint64{now_ms() / 1000 + 400LL * 24 * 3600})}};
  for (const auto& c : cases) {
    auto refused = answered(kInterface, c.method, c.parameters);
    EXPECT_EQ(refused->error.substr(0, refused->error.find(':')), "org.freedesktop.DBus.Error.InvalidArgs");
  }
  EXPECT_TRUE(m_target.asked.empty());
}

// Only the bus's own user is answered: here the service is told it runs for another uid, so this test's own
// calls are the stranger's. Every method and every property read is refused, and nothing reaches the instance.
TEST_F(ControlServiceTest, AnswersNoOtherUser) {
  offer(geteuid() + 1);
  std::vector<std::unique_ptr<Call>> calls;
  calls.push_back(call(kInterface, "Pause", g_variant_new("(u)", 60u)));
  calls.push_back(call(kInterface, "Resume"));
  calls.push_back(call(kInterface, "Show"));
  calls.push_back(call(kInterface, "Quit"));
  calls.push_back(call(kInterface, "GetStatus"));
  calls.push_back(call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, "State")));
  calls.push_back(call("org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kInterface)));
  ASSERT_TRUE(spin_until([&] {
    for (auto& c : calls)
      if (!c->done) return false;
    return true;
  }));
  for (auto& c : calls)
    EXPECT_EQ(c->error, "org.freedesktop.DBus.Error.AccessDenied: Hoonk answers only the user it runs for");
  EXPECT_TRUE(m_target.asked.empty());
  EXPECT_EQ(m_target.shown, 0);
}

// A key binding's call: dbus-send without --print-reply sends and leaves the bus at once, here before the
// service has even read the call, so that the caller is always gone by the time anyone could ask about it.
void send_and_leave(const std::string& address, const std::string& destination, const char* method,
                    const char* argument = nullptr) {
  const std::string bus = "--bus=" + address;
  const std::string dest = "--dest=" + destination;
  const std::string member = std::string(kInterface) + "." + method;
  const char* argv[] = {"dbus-send", bus.c_str(), "--type=method_call", dest.c_str(), kPath, member.c_str(),
                        argument, nullptr};  // no argument: the list ends where it would be
  GError* error = nullptr;
  gint status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                           nullptr, nullptr, &status, &error))
      << (error ? error->message : "");
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "dbus-send failed";
}

// How many match rules the bus keeps for a connection, by its own statistics.
guint32 match_rules_of(GDBusConnection* asking, GDBusConnection* of) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      asking, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Debug.Stats",
      "GetConnectionStats", g_variant_new("(s)", g_dbus_connection_get_unique_name(of)), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  EXPECT_TRUE(reply) << (error ? error->message : "");
  if (!reply) return 0;
  GVariant* stats = g_variant_get_child_value(reply, 0);
  guint32 rules = 0;
  EXPECT_TRUE(g_variant_lookup(stats, "MatchRules", "u", &rules));
  g_variant_unref(stats);
  g_variant_unref(reply);
  return rules;
}

// The caller's user cannot be asked of the bus once the caller has left; the bus's own rule (only its user
// may connect) stands for it then. Each call is carried out, and none leaves anything behind on the bus.
TEST_F(ControlServiceTest, ACallerThatDoesNotWaitIsObeyedAndLeavesNothingBehind) {
  offer();
  answered(kInterface, "GetStatus");  // whatever the service subscribes to for itself is in place by now
  const guint32 rules = match_rules_of(m_caller, m_service_side);
  const std::string service = g_dbus_connection_get_unique_name(m_service_side);
  for (int i = 1; i <= 5; ++i) {
    send_and_leave(m_bus->address(), service, "Pause", "uint32:60");
    ASSERT_TRUE(spin_until([&] { return m_target.asked.size() == static_cast<std::size_t>(i); }))
        << "call " << i << " was not carried out";
    m_target.asked.back().second({});  // answered to nobody: the caller is gone
  }
  spin_until([] { return false; }, 200ms);
  EXPECT_EQ(match_rules_of(m_caller, m_service_side), rules);
  // A caller that waits is still asked about, and obeyed.
  auto resume = call(kInterface, "Resume");
  ASSERT_TRUE(spin_until([&] { return m_target.asked.size() == 6; }));
  m_target.asked.back().second({});
  ASSERT_TRUE(spin_until([&] { return resume->done; }));
  EXPECT_EQ(resume->error, "");
}

// Run for another user than the bus's, the service cannot lean on the bus's rule: a caller gone before it was
// asked about is not obeyed.
TEST_F(ControlServiceTest, ACallerThatDoesNotWaitIsRefusedWhereTheBusIsAnotherUsers) {
  offer(geteuid() + 1);
  send_and_leave(m_bus->address(), g_dbus_connection_get_unique_name(m_service_side), "Pause", "uint32:60");
  send_and_leave(m_bus->address(), g_dbus_connection_get_unique_name(m_service_side), "Quit");
  auto status = answered(kInterface, "GetStatus");
  EXPECT_EQ(status->error, "org.freedesktop.DBus.Error.AccessDenied: Hoonk answers only the user it runs for");
  spin_until([] { return false; }, 300ms);
  EXPECT_TRUE(m_target.asked.empty());
  EXPECT_EQ(m_target.quits, 0);
}

TEST_F(ControlServiceTest, ReadsTheStateAsPropertiesAndAtOnce) {
  offer();
  m_target.now = {.paused = true, .paused_until = 1797431400500, .quiet_reason = "the screen is locked",
                  .threshold = 60};
  auto status = answered(kInterface, "GetStatus");
  ASSERT_EQ(status->error, "");
  GVariant* dict = g_variant_get_child_value(status->reply, 0);
  gchar* text = g_variant_print(dict, TRUE);
  // A pause wins over a reason to be quiet: no reason is said while paused.
  EXPECT_STREQ(text,
               "{'State': <'paused'>, 'PausedUntil': <int64 1797431400>, 'Threshold': <uint32 60>, "
               "'QuietReason': <''>, 'Reason': <@a{sv} {}>, 'Alarm': <uint32 0>, 'AlarmLimit': <uint32 0>, "
               "'IdleSeconds': <uint64 7>}");
  g_free(text);
  g_variant_unref(dict);
  m_target.now = {.quiet_reason = "outside working hours until 09:00", .threshold = 60, .alarm_limit = 3,
                  .reason = {.kind = "outside-hours", .until = 1797498000000}};
  auto quiet = answered(kInterface, "GetStatus");
  ASSERT_EQ(quiet->error, "");
  dict = g_variant_get_child_value(quiet->reply, 0);
  text = g_variant_print(dict, TRUE);
  EXPECT_STREQ(text,
               "{'State': <'quiet'>, 'PausedUntil': <int64 0>, 'Threshold': <uint32 60>, "
               "'QuietReason': <'outside working hours until 09:00'>, "
               "'Reason': <{'kind': <'outside-hours'>, 'until': <int64 1797498000>}>, 'Alarm': <uint32 0>, "
               "'AlarmLimit': <uint32 3>, 'IdleSeconds': <uint64 7>}");
  g_free(text);
  g_variant_unref(dict);
  auto state = answered("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, "State"));
  ASSERT_EQ(state->error, "");
  gchar* state_text = g_variant_print(state->reply, FALSE);
  EXPECT_STREQ(state_text, "(<'quiet'>,)");
  g_free(state_text);
}

// PropertiesChanged names what changed, and nothing is sent when no property others are told of changed.
TEST_F(ControlServiceTest, SaysWhatChangedAndOnlyThat) {
  offer();
  std::vector<std::string> heard;
  guint subscription = g_dbus_connection_signal_subscribe(
      m_caller, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", kPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        gchar* text = g_variant_print(parameters, TRUE);
        static_cast<std::vector<std::string>*>(data)->push_back(text);
        g_free(text);
      },
      &heard, nullptr);
  // A round trip, so that the match rule is in place before anything is sent.
  answered(kInterface, "GetStatus");

  m_target.change({.paused = true, .paused_until = 1797431400000, .threshold = 180});
  m_target.change({.paused = true, .paused_until = 1797431400000, .threshold = 60});
  m_target.change({.paused = true, .paused_until = 1797431400000, .quiet_reason = "the screen is locked",
                   .threshold = 60});
  m_target.change({.paused = false, .quiet_reason = "the screen is locked", .threshold = 60,
                   .reason = {.kind = "locked"}});
  m_target.change({.threshold = 60, .alarm = 2, .alarm_limit = 5});
  ASSERT_TRUE(spin_until([&] { return heard.size() >= 4; }));
  spin_until([] { return false; }, 200ms);
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "('io.github.hoonk.Test1', {'State': <'paused'>, 'PausedUntil': <int64 1797431400>}, @as [])",
                       "('io.github.hoonk.Test1', {'Threshold': <uint32 60>}, @as [])",
                       // A reason while paused is not said: nothing changed for others.
                       "('io.github.hoonk.Test1', {'State': <'quiet'>, 'PausedUntil': <int64 0>, "
                       "'QuietReason': <'the screen is locked'>, 'Reason': <{'kind': <'locked'>}>}, @as [])",
                       "('io.github.hoonk.Test1', {'State': <'sounding'>, 'QuietReason': <''>, 'Reason': <@a{sv} {}>, "
                       "'Alarm': <uint32 2>, 'AlarmLimit': <uint32 5>}, @as [])",
                   }));
  g_dbus_connection_signal_unsubscribe(m_caller, subscription);
}

}  // namespace
}  // namespace hoonk::linux
