/*
 * Checks MutterIdleSource over a real session bus on which a fake Mutter answers GetIdletime.
 * Tests start the fake first, because create() already makes one query, then change the fake's
 * answer or take it away and query the same source again. That way they cover both the conversion
 * to nanoseconds and whole seconds, and that a failed query leaves the connection usable.
 */
#include "platform/linux/mutter_idle_source.h"

#include <gtest/gtest.h>

#include "commands/idle_seconds.h"
#include "platform/linux/testing/fake_mutter_idle_monitor.h"
#include "testing/captured_output.h"
#include "testing/test_servers.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::FakeMutterIdleMonitor;
using testing::SessionBus;

// Every test gets a bus of its own (a real dbus-daemon), so no name or state leaks between them.
class MutterIdleSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = SessionBus::start();
    ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
    m_bus = std::move(bus).value();
  }

  // Gives null when the fake cannot start, so callers assert on the pointer before they go on.
  std::unique_ptr<FakeMutterIdleMonitor> start_mutter(std::uint64_t idle_ms) {
    auto mutter = FakeMutterIdleMonitor::start(m_bus->address(), idle_ms);
    EXPECT_TRUE(mutter.ok()) << mutter.error();
    return mutter.ok() ? std::move(mutter).value() : nullptr;
  }

  std::unique_ptr<SessionBus> m_bus;
};

TEST_F(MutterIdleSourceTest, ReadsMuttersMilliseconds) {
  auto mutter = start_mutter(0);
  ASSERT_TRUE(mutter);
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(source.ok()) << source.error();

  struct Case {
    std::uint64_t ms;
    std::chrono::nanoseconds idle;
    std::uint64_t seconds;
  };
  // Whole seconds are cut, not rounded: 1999 ms stays 1999 ms as an idle time but counts as 1
  // second, and 400 ms as 0.
  for (const auto& c : {Case{0, 0ns, 0}, Case{400, 400ms, 0}, Case{1999, 1999ms, 1}, Case{180'000, 180s, 180},
                        Case{7'200'123, 7'200'123ms, 7200}}) {
    mutter->set_idle_ms(c.ms);
    auto idle = source.value()->idle_time();
    ASSERT_TRUE(idle.ok()) << idle.error();
    EXPECT_EQ(idle.value(), c.idle);
    EXPECT_EQ(whole_idle_seconds(idle), c.seconds);
  }
}

TEST_F(MutterIdleSourceTest, CreateFailsWhenMutterIsNotOnTheBus) {
  // The bus itself is reachable, so connecting succeeds and it is the first query inside create()
  // that fails, for want of an owner of the name.
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_FALSE(source.ok());
  EXPECT_NE(source.error().find("GetIdletime failed"), std::string::npos) << source.error();
}

TEST(MutterIdleSourceCreateTest, FailsWhenTheBusCannotBeReached) {
  auto source = MutterIdleSource::create("unix:path=/nonexistent/hoonk-test-bus");
  ASSERT_FALSE(source.ok());
  EXPECT_NE(source.error().find("cannot connect to the session bus"), std::string::npos) << source.error();
}

TEST_F(MutterIdleSourceTest, FailsWhileMutterIsGoneAndRecoversWhenItReturns) {
  auto mutter = start_mutter(2500);
  ASSERT_TRUE(mutter);
  auto created = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(created.ok()) << created.error();
  auto& source = *created.value();
  EXPECT_EQ(whole_idle_seconds(source.idle_time()), 2u);

  mutter.reset();
  testing::CapturedOutput output;
  // Asked twice, so that a failure is seen to repeat as a plain error; as whole seconds it reads
  // as 0, as if the user were active.
  for (int i = 0; i < 2; ++i) {
    auto idle = source.idle_time();
    EXPECT_FALSE(idle.ok());
    EXPECT_EQ(whole_idle_seconds(idle), 0u);
  }
  EXPECT_EQ(output.finish(), "") << "a failing query must print nothing";

  // A new owner of the same bus name: the source calls the name, so it needs no new connection to
  // find it.
  mutter = start_mutter(61'000);
  ASSERT_TRUE(mutter);
  auto idle = source.idle_time();
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_EQ(idle.value(), 61s);
}

TEST_F(MutterIdleSourceTest, RejectsAReplyOfTheWrongType) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(source.ok()) << source.error();
  // Switched only after create(), whose own first query would fail otherwise. GDBus compares the
  // reply with the expected "(t)" and turns a mismatch into an error, so no value is unpacked from
  // it.
  mutter->set_reply(FakeMutterIdleMonitor::Reply::WrongType);
  auto idle = source.value()->idle_time();
  ASSERT_FALSE(idle.ok());
  EXPECT_NE(idle.error().find("type"), std::string::npos) << idle.error();
}

// A hung compositor must cost one bounded wait per query, not freeze the GTK main thread.
TEST_F(MutterIdleSourceTest, GivesUpOnAHungService) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(source.ok()) << source.error();
  // With no reply coming, the call ends through kCallTimeout, after about 300 ms.
  mutter->set_reply(FakeMutterIdleMonitor::Reply::Never);
  auto idle = source.value()->idle_time();
  ASSERT_FALSE(idle.ok());
  EXPECT_NE(idle.error().find("GetIdletime failed"), std::string::npos) << idle.error();
  mutter->set_reply(FakeMutterIdleMonitor::Reply::Milliseconds);
  EXPECT_TRUE(source.value()->idle_time().ok());
}

}  // namespace
}  // namespace hoonk
