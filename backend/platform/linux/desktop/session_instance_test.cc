/*
 * Runs SessionInstance::claim() on a message bus started for the test, once for each way the
 * current owner of the name can behave. A fake service takes the name first when the case has an
 * owner; then a second connection makes the claim, and the test compares the role, the instance,
 * the error text and the number of Activate calls with the case. The owner must be in place before
 * the claim, or the claim would simply win the name.
 */
#include "platform/linux/desktop/session_instance.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/linux/testing/fake_bus_service.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::FakeBusService;
using testing::SessionBus;

constexpr const char* kId = "io.github.hoonk.Test";

// How the process that already holds the name takes our Activate.
enum class Owner { None, Answers, NeverAnswers, Fails };

struct Case {
  const char* what;
  Owner owner;
  Handover handover;
  InstanceRole role;
  int calls;  // Activate calls the owner got
};

// gtest picks this overload up by argument-dependent lookup, so a failure shows the description
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SessionInstanceTest : public ::testing::TestWithParam<Case> {};

// A later start never becomes a second instance once the name has an owner, whether or not the owner
// answers; a busy owner costs it the time-out, not a second tray and alarm.
TEST_P(SessionInstanceTest, ALaterStartNeverBecomesASecondInstance) {
  const Case& c = GetParam();
  auto bus = SessionBus::start();
  ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
  // claim() blocks this thread in synchronous calls, so the fake's handler has to run on another
  // one; hence the atomic counter.
  std::atomic<int> calls{0};
  std::unique_ptr<FakeBusService> owner;
  if (c.owner != Owner::None) {
    // kId is both the bus name and the interface name, as in claim(), so the fake has to describe
    // its object the same way for Activate to reach it.
    const std::string xml =
        std::string("<node><interface name='") + kId + "'><method name='Activate'/></interface></node>";
    // The handler captures `owner` by reference while it is still null. That works because the
    // first Activate is sent by claim() below, after `owner` has been assigned.
    auto started =
        FakeBusService::start(bus.value()->address(), kId, SessionInstance::object_path(kId), xml,
                              [&](const std::string&, GVariant*, GDBusMethodInvocation* invocation) {
                                ++calls;
                                if (c.owner == Owner::Answers)
                                  g_dbus_method_invocation_return_value(invocation, nullptr);
                                // The invocation is handed over without a reply, so the caller's
                                // time-out has to run out.
                                if (c.owner == Owner::NeverAnswers) owner->hold(invocation);
                                if (c.owner == Owner::Fails)
                                  g_dbus_method_invocation_return_dbus_error(
                                      invocation, "org.freedesktop.DBus.Error.Failed", "busy");
                              });
    ASSERT_TRUE(started.ok()) << started.error();
    owner = std::move(started).value();
  }
  GError* error = nullptr;
  // Connects to the test bus by its address, apart from the user's real session. The message-bus
  // flag makes the connection introduce itself and get a unique name, which the bus requires
  // before it accepts RequestName.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      bus.value()->address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_TRUE(connection) << error->message;

  // A null callback is enough, since no case sends Activate to the claimed instance. The 300 ms
  // replace the ten-second default, so the silent owner costs little time.
  auto claim = SessionInstance::claim(connection, kId, c.handover, nullptr, 300ms);
  ASSERT_TRUE(claim.ok()) << claim.error();
  EXPECT_EQ(claim.value().role, c.role);
  EXPECT_EQ(claim.value().instance != nullptr, c.role == InstanceRole::Primary);
  EXPECT_EQ(claim.value().unanswered.empty(), c.role != InstanceRole::Unanswered) << claim.value().unanswered;
  EXPECT_EQ(calls, c.calls);
  // The instance holds a reference of its own to the connection and unregisters its object from
  // it, so it is dropped before the test gives up its reference.
  claim.value().instance.reset();
  owner.reset();
  g_object_unref(connection);
}

// The failing owner expects exactly one call: its error does not say that the owner left the bus,
// so claim() does not try again. The quiet case uses a silent owner to show that no call is made
// at all. Tests are named by index because gtest names cannot hold the spaces of `what`.
INSTANTIATE_TEST_SUITE_P(Owners, SessionInstanceTest,
                         ::testing::Values(Case{"a free name is ours", Owner::None, Handover::Show,
                                                InstanceRole::Primary, 0},
                                           Case{"an owner that answers shows itself", Owner::Answers,
                                                Handover::Show, InstanceRole::Secondary, 1},
                                           Case{"an owner that never answers", Owner::NeverAnswers,
                                                Handover::Show, InstanceRole::Unanswered, 1},
                                           Case{"an owner that answers with an error", Owner::Fails,
                                                Handover::Show, InstanceRole::Unanswered, 1},
                                           Case{"a quiet start asks nothing", Owner::NeverAnswers,
                                                Handover::Quiet, InstanceRole::Secondary, 0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace hoonk::linux
