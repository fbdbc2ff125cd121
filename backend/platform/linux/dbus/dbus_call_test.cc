/*
 * Exercises the call helpers against a fake service on a private session bus, so real D-Bus errors
 * and time limits come into play. Asynchronous answers arrive only while spin_until runs the main
 * context, which lets a test ask, cancel or ask again before anything can be delivered. Where no
 * answer must come, the test gives one time to arrive and then checks that its flag is still
 * false.
 */
#include "platform/linux/dbus/dbus_call.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/linux/testing/fake_bus_service.h"
#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::FakeBusService;
using testing::SessionBus;
using testing::spin_until;

constexpr const char* kXml =
    "<node><interface name='test.Echo'>"
    "<method name='Echo'><arg type='s' direction='in'/><arg type='s' direction='out'/></method>"
    "<method name='Hang'/>"
    "</interface></node>";

// A service that echoes its argument and never answers Hang, on a real bus of the test's own.
class DBusCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = SessionBus::start();
    ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
    m_bus = std::move(bus).value();
    auto service = FakeBusService::start(
        m_bus->address(), "test.Echo", "/test/Echo", kXml,
        [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
          if (method == "Echo") return g_dbus_method_invocation_return_value(invocation, g_variant_ref(parameters));
          // Keeps the invocation without replying, so that only the caller's time limit or
          // cancellation ends the call.
          m_service->hold(invocation);  // Hang
        });
    ASSERT_TRUE(service.ok()) << service.error();
    m_service = std::move(service).value();
    GError* error = nullptr;
    m_connection.reset(g_dbus_connection_new_for_address_sync(
        m_bus->address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    // The message is built only when the assertion fails, so take_message is not reached with a
    // good connection.
    ASSERT_TRUE(m_connection) << take_message(error);
  }

  static DBusMethod method(const char* name) { return {"test.Echo", "/test/Echo", "test.Echo", name}; }
  GDBusConnection* bus() { return m_connection.get(); }

  // Members are destroyed in reverse order: the client connection first, then the service, and the
  // bus both of them use last.
  std::unique_ptr<SessionBus> m_bus;
  std::unique_ptr<FakeBusService> m_service;
  GObjectPtr<GDBusConnection> m_connection;
};

// A successful reply must be of type "(s)". The "&s" pointer borrows from the reply and is copied
// into the returned string while the reply still lives.
std::string text_of(const DBusReply& reply) {
  if (!reply) return "error: " + reply.error();
  const char* text = nullptr;
  g_variant_get(reply.value().get(), "(&s)", &text);
  return text;
}

TEST_F(DBusCallTest, AnswersWithTheReplyOrWhyThereIsNone) {
  struct Case {
    const char* what;
    DBusMethod method;
    DBusCallOptions options;
    const char* expected;  // the reply's text, or a part of the error
  };
  // expected is compared as a prefix, so "error: " accepts any failure whatever its wording. In
  // the second row the service does echo a string, and it is the demand for "(u)" that turns the
  // reply into an error.
  const Case cases[] = {
      {"a reply", method("Echo"), {G_VARIANT_TYPE("(s)")}, "hello"},
      {"a reply of the wrong type", method("Echo"), {G_VARIANT_TYPE("(u)")}, "error: "},
      {"an unknown method", method("Nothing"), {}, "error: "},
      {"a name nobody owns, not started", {"test.Nobody", "/", "test.Echo", "Echo"}, {}, "error: "},
      {"a hung service past the time limit", method("Hang"), {nullptr, 300ms}, "error: "},
  };
  for (const Case& c : cases) {
    std::optional<std::string> answer;
    // A new floating variant for each round, since the call takes it over.
    call_dbus(bus(), c.method, g_variant_new("(s)", "hello"), nullptr,
              [&](DBusReply reply) { answer = text_of(reply); }, c.options);
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); }, 5s)) << c.what;
    // rfind with position 0 can only match at the start, so the result is 0 for a prefix and npos
    // otherwise.
    EXPECT_EQ(answer->rfind(c.expected, 0), 0u) << c.what << ": " << *answer;
  }
}

TEST_F(DBusCallTest, SyncCallAnswersTheSame) {
  // The call blocks this thread without running its main context, so the echo has to come from a
  // service that is served elsewhere.
  EXPECT_EQ(text_of(call_dbus_sync(bus(), method("Echo"), g_variant_new("(s)", "now"))), "now");
  EXPECT_FALSE(call_dbus_sync(bus(), method("Hang"), nullptr, {nullptr, 200ms}).ok());
}

TEST_F(DBusCallTest, ACancelledCallNeverAnswers) {
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  bool answered = false;
  call_dbus(bus(), method("Echo"), g_variant_new("(s)", "x"), cancellable.get(), [&](DBusReply) { answered = true; });
  // Cancelled before the main context has run, so no answer can have been delivered yet.
  g_cancellable_cancel(cancellable.get());
  // A later call on the same connection answers, so the first one's answer had every chance to arrive.
  std::optional<std::string> later;
  call_dbus(bus(), method("Echo"), g_variant_new("(s)", "y"), nullptr, [&](DBusReply r) { later = text_of(r); });
  ASSERT_TRUE(spin_until([&] { return later.has_value(); }, 5s));
  EXPECT_FALSE(answered);
}

TEST_F(DBusCallTest, AQuestionKeepsOnlyTheLatestAnswerAndDiesQuietly) {
  std::vector<std::string> answers;
  DBusQuestion question;
  question.ask(bus(), method("Echo"), g_variant_new("(s)", "first"), [&](DBusReply r) { answers.push_back(text_of(r)); });
  // Cancels "first" before it could be delivered; only "second" may reach answers.
  question.ask(bus(), method("Echo"), g_variant_new("(s)", "second"), [&](DBusReply r) { answers.push_back(text_of(r)); });
  EXPECT_TRUE(question.pending());
  ASSERT_TRUE(spin_until([&] { return !answers.empty(); }, 5s));
  EXPECT_EQ(answers, std::vector<std::string>{"second"});
  // Already false once answers has its entry, because finish settles the question before it calls
  // done.
  EXPECT_FALSE(question.pending());

  // Asked again from its own answer, as a watch does when the answer says to look further.
  int rounds = 0;
  // A named std::function, so that it can hand itself to the next ask. Answers one and two raise
  // rounds to 1 and 2 and ask again; the third makes it 3 and stops.
  std::function<void(DBusReply)> again = [&](DBusReply) {
    if (++rounds < 3) question.ask(bus(), method("Echo"), g_variant_new("(s)", "again"), again);
  };
  question.ask(bus(), method("Echo"), g_variant_new("(s)", "again"), again);
  ASSERT_TRUE(spin_until([&] { return rounds == 3; }, 5s));

  // Destroyed with a call in flight: the answer finds nobody and touches nothing.
  bool answered = false;
  {
    DBusQuestion gone;
    // The limit of 200 ms lies well within the 500 ms wait below, so a time-out error would show
    // up in answered if destruction had not cancelled the call.
    gone.ask(bus(), method("Hang"), nullptr, [&](DBusReply) { answered = true; }, {nullptr, 200ms});
  }
  // The condition never holds, so this just runs the main context for the whole time.
  spin_until([] { return false; }, 500ms);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace hoonk::linux
