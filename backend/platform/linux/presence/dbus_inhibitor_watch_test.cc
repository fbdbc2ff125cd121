#include "platform/linux/presence/dbus_inhibitor_watch.h"

#include <gtest/gtest.h>

#include "platform/linux/testing/fake_inhibitor_service.h"
#include "platform/linux/testing/spin_main_context.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::FakeInhibitorService;
using testing::LoopBlock;
using testing::SessionBus;
using testing::spin_until;

struct Desktop {
  const char* name;
  FakeInhibitorService::Kind kind;
  std::uint32_t idle;   // the kind of inhibition a video player takes
  std::uint32_t other;  // one that does not mean the user is watching (suspend, logout)
  // A signal of the service that changes nothing the watch counts, and its arguments.
  const char* unrelated;
  const char* unrelated_body;
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

// A real dbus-daemon of each test's own, the stand-in service on it, and the watch on the test thread's main
// context.
class DBusInhibitorWatchTest : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    auto bus = SessionBus::start();
    ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
    m_bus = std::move(bus).value();
  }

  std::unique_ptr<FakeInhibitorService> start_service(std::uint32_t inhibited) {
    auto service = FakeInhibitorService::start(m_bus->address(), GetParam().kind, inhibited);
    EXPECT_TRUE(service.ok()) << service.error();
    return service.ok() ? std::move(service).value() : nullptr;
  }

  std::unique_ptr<DBusInhibitorWatch> watch(std::vector<InhibitorService> services) {
    auto watch = DBusInhibitorWatch::create(m_bus->address(), std::move(services));
    EXPECT_TRUE(watch.ok()) << watch.error();
    if (!watch.ok()) return nullptr;
    watch.value()->watch([this] { ++m_changes; });
    return std::move(watch).value();
  }

  std::unique_ptr<SessionBus> m_bus;
  int m_changes = 0;
};

TEST_P(DBusInhibitorWatchTest, FollowsIdleInhibitorsAsTheServiceComesAndGoes) {
  const Desktop& d = GetParam();
  auto service = start_service(d.idle);
  ASSERT_TRUE(service);
  auto w = watch({d.kind.service});
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->active()) << "nothing is known before the service answers";
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "an inhibitor held when the watch starts";

  ASSERT_TRUE(service->set_inhibited(d.other).ok());
  ASSERT_TRUE(spin_until([&] { return !w->active(); })) << "only idle inhibitors count";
  ASSERT_TRUE(service->set_inhibited(d.idle | d.other).ok());
  ASSERT_TRUE(spin_until([&] { return w->active(); }));

  service.reset();
  ASSERT_TRUE(spin_until([&] { return !w->active(); })) << "inhibitors go with the service";
  service = start_service(d.idle);
  ASSERT_TRUE(service);
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "a service that comes later is asked";
  EXPECT_EQ(m_changes, 5);
}

// A service that never answers must not hold the main thread, and the watch may go with its question open.
TEST_P(DBusInhibitorWatchTest, AHungServiceNeitherBlocksNorOutlivesTheWatch) {
  const Desktop& d = GetParam();
  auto service = start_service(0);
  ASSERT_TRUE(service);
  auto w = watch({d.kind.service});
  ASSERT_TRUE(spin_until([&] { return service->calls() >= 1; }));
  service->hang();
  ASSERT_TRUE(service->set_inhibited(d.idle).ok());
  // A question asked while waiting for its answer would hold the loop for D-Bus's whole time-out (25 s); the
  // loop must go on turning while the answer does not come.
  LoopBlock block;
  ASSERT_TRUE(spin_until([&] { return service->calls() >= 2; }, 10s, &block));
  spin_until([] { return false; }, 200ms, &block);
  EXPECT_LT(block.longest, 2s) << "the main loop was held for "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(block.longest).count()
                               << " ms";
  EXPECT_FALSE(w->active());
  w.reset();
  spin_until([] { return false; }, 200ms);  // the cancelled question comes back to nobody
  EXPECT_EQ(m_changes, 0);
}

// The stand-in cannot name its inhibitors, as a desktop may not: the inhibitor counts all the same, and a
// signal that changes nothing must not take it away while the watch asks again.
TEST_P(DBusInhibitorWatchTest, AnUnnamedInhibitorHoldsThroughSignalsThatChangeNothing) {
  const Desktop& d = GetParam();
  auto service = start_service(d.idle);
  ASSERT_TRUE(service);
  auto w = watch({d.kind.service});
  ASSERT_TRUE(spin_until([&] { return w->active(); }));
  std::vector<bool> seen;
  w->watch([&] { seen.push_back(w->active()); });

  const int asked = service->calls();
  ASSERT_TRUE(service->emit(d.unrelated, d.unrelated_body).ok());
  ASSERT_TRUE(service->set_inhibited(d.idle | d.other).ok());
  ASSERT_TRUE(service->set_inhibited(d.idle).ok());
  ASSERT_TRUE(spin_until([&] { return service->calls() >= asked + 3; }));
  spin_until([] { return false; }, 300ms);
  EXPECT_TRUE(w->active());
  EXPECT_EQ(seen, std::vector<bool>{}) << "the watch reported a change that was none";
}

TEST_P(DBusInhibitorWatchTest, TheSessionBusGoingAwayEndsTheInhibitors) {
  auto service = start_service(GetParam().idle);
  ASSERT_TRUE(service);
  auto w = watch({GetParam().kind.service});
  ASSERT_TRUE(spin_until([&] { return w->active(); }));
  m_bus.reset();
  EXPECT_TRUE(spin_until([&] { return !w->active(); }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DBusInhibitorWatchTest,
                         ::testing::Values(Desktop{"GNOME", FakeInhibitorService::gnome_session(), 8, 4, "ClientAdded",
                                                   "(objectpath '/org/gnome/SessionManager/Client12',)"},
                                           Desktop{"KDE", FakeInhibitorService::kde_policy_agent(), 4, 1,
                                                   "InhibitionsChanged",
                                                   "(@a(ss) [('backup', 'Keeping awake')], @as [])"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DBusInhibitorWatchCreateTest, EitherServiceHoldsAndTheNameSaysWhatIsWatched) {
  auto bus = SessionBus::start();
  ASSERT_TRUE(bus.ok()) << bus.error();
  auto kde = FakeInhibitorService::start(bus.value()->address(), FakeInhibitorService::kde_policy_agent(), 4);
  ASSERT_TRUE(kde.ok()) << kde.error();
  auto w = DBusInhibitorWatch::create(bus.value()->address(),
                                      {gnome_session_inhibitors(), kde_screen_inhibitors()});
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(w.value()->name(), "an application inhibits idle (GNOME session manager, KDE power management)");
  EXPECT_TRUE(spin_until([&] { return w.value()->active(); }));
}

TEST(DBusInhibitorWatchCreateTest, NoBusMeansNothingInhibits) {
  EXPECT_FALSE(DBusInhibitorWatch::create("", {gnome_session_inhibitors()}).ok());
  auto w = DBusInhibitorWatch::create("unix:path=/nonexistent/hoonk-test-bus", {gnome_session_inhibitors()});
  ASSERT_TRUE(w.ok()) << "the connection is made in the background: " << w.error();
  spin_until([] { return false; }, 200ms);
  EXPECT_FALSE(w.value()->active());
}

}  // namespace
}  // namespace hoonk::linux
