/*
 * Follows a test service over a private bus through its comings and goings and compares the exact
 * list of events heard. Separate connections play the follower, the service and a stranger,
 * because the bus tells senders apart by connection. Events are recorded only while spin_until
 * runs the main context, so each step waits for the list to grow to a known length before the next
 * begins.
 */
#include "platform/linux/dbus/followed_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/testing/fake_bus_service.h"
#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::FakeBusService;
using testing::SessionBus;
using testing::spin_until;

// Declares no signals: GDBus does not check emitted signals against this description, so the tests
// can send names of their own.
constexpr const char* kXml = "<node><interface name='test.Followed'/></node>";

// Each call makes a connection of its own with its own unique name, unlike GLib's shared bus
// connection.
GObjectPtr<GDBusConnection> connect(const std::string& address) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  // EXPECT rather than ASSERT, which returns void and so cannot be used in a function with a
  // result; callers may get null. start_service does the same.
  EXPECT_TRUE(bus) << take_message(error);
  return bus;
}

std::unique_ptr<FakeBusService> start_service(const std::string& address) {
  auto service = FakeBusService::start(address, "test.Followed", "/test/Followed", kXml,
                                       [](const std::string&, GVariant*, GDBusMethodInvocation*) {});
  EXPECT_TRUE(service.ok()) << service.error();
  return service.ok() ? std::move(service).value() : nullptr;
}

// Everything the owner of a FollowedService hears, in order.
struct Heard {
  std::vector<std::string> events;
  // The callbacks capture this, so a Heard must stay in place and outlive the FollowedService
  // using them; the tests declare it first.
  FollowedService::Handlers handlers() {
    // An empty owner is recorded as "appeared ?", which makes the comparison at the end of a test
    // fail.
    return {[this](const std::string& owner) { events.push_back(owner.empty() ? "appeared ?" : "appeared"); },
            [this] { events.push_back("vanished"); },
            [this](const std::string&, const std::string& signal, GVariant*) { events.push_back(signal); }};
  }
};

// A service that is not there, comes, speaks, goes and comes back; and a stranger saying the same thing.
TEST(FollowedServiceTest, FollowsTheNameAndHearsOnlyItsOwner) {
  auto bus_daemon = SessionBus::start();
  ASSERT_TRUE(bus_daemon.ok()) << "this test needs dbus-daemon: " << bus_daemon.error();
  const std::string address = bus_daemon.value()->address();
  auto bus = connect(address);
  Heard heard;
  // The empty member lets every signal name of the interface through, so "Forged" can be kept out
  // only by its sender.
  FollowedService followed(bus.get(), "test.Followed", heard.handlers(),
                           FollowedService::Signals{"test.Followed", "", "/test/Followed", ""});
  ASSERT_TRUE(spin_until([&] { return heard.events.size() == 1; }));
  // The single event so far is "vanished", which tells that nobody holds the name at the start.
  EXPECT_EQ(followed.owner(), "");

  auto service = start_service(address);
  ASSERT_TRUE(service);
  ASSERT_TRUE(spin_until([&] { return heard.events.size() == 2; }));
  // The bus gives out unique names that begin with a colon, while a well-known name never does.
  EXPECT_EQ(followed.owner().rfind(':', 0), 0u) << "a unique name: " << followed.owner();

  // A stranger's signal first: what the owner says after it arrives after it, so both have had their chance.
  auto stranger = connect(address);
  ASSERT_TRUE(g_dbus_connection_emit_signal(stranger.get(), nullptr, "/test/Followed", "test.Followed", "Forged",
                                            nullptr, nullptr));
  // Emitting only queues the message; the flush writes it out before the service is told to speak.
  g_dbus_connection_flush_sync(stranger.get(), nullptr, nullptr);
  ASSERT_TRUE(service->emit("test.Followed", "Said", nullptr).ok());
  // The third event must be "Said". Had "Forged" passed, it would sit in the list and break the
  // comparison below.
  ASSERT_TRUE(spin_until([&] { return heard.events.size() == 3; }));

  service.reset();
  ASSERT_TRUE(spin_until([&] { return heard.events.size() == 4; }));
  EXPECT_EQ(followed.owner(), "");
  service = start_service(address);
  ASSERT_TRUE(spin_until([&] { return heard.events.size() == 5; }));
  // Extra time for a surplus event to show itself, since the waits above stop as soon as the count
  // is reached.
  spin_until([] { return false; }, 100ms);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"vanished", "appeared", "Said", "vanished", "appeared"}));
}

TEST(FollowedServiceTest, NothingIsHeardOnceItIsGone) {
  auto bus_daemon = SessionBus::start();
  ASSERT_TRUE(bus_daemon.ok()) << "this test needs dbus-daemon: " << bus_daemon.error();
  const std::string address = bus_daemon.value()->address();
  auto bus = connect(address);
  Heard heard;
  auto service = start_service(address);
  ASSERT_TRUE(service);
  {
    FollowedService followed(bus.get(), "test.Followed", heard.handlers(),
                             FollowedService::Signals{"test.Followed", "", "/test/Followed", ""});
    // The service was there first, so this one event is "appeared".
    ASSERT_TRUE(spin_until([&] { return heard.events.size() == 1; }));
    // The main context does not run between this and the end of the block, so the signal cannot be
    // heard before followed is destroyed.
    ASSERT_TRUE(service->emit("test.Followed", "Said", nullptr).ok());
  }  // gone with a signal and, next, a vanishing on their way
  // Gives up the name as well, which would add "vanished" if the watch were still on.
  service.reset();
  spin_until([] { return false; }, 300ms);
  EXPECT_EQ(heard.events, std::vector<std::string>{"appeared"});
}

}  // namespace
}  // namespace hoonk::linux
