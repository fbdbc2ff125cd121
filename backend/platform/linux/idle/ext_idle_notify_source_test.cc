/*
 * Checks the idle time derived from the compositor's two events, against a fake compositor reached
 * over a socket. A test makes the fake go idle or resume, moves its own clock or sleeps, then
 * queries the source; the query is what reads the waiting events, so the moment of the query
 * decides the result. Other tests cover the protocol version, a compositor that goes away, and
 * creation without a needed global or server.
 */
#include "platform/linux/idle/ext_idle_notify_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "commands/idle_seconds.h"
#include "platform/linux/testing/fake_idle_compositor.h"
#include "testing/captured_output.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::FakeIdleCompositor;

// Each test gets its own fake compositor, and a fatal failure in SetUp() keeps the test body from
// running, so bodies use m_compositor unchecked.
class ExtIdleNotifySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto compositor = FakeIdleCompositor::start();
    ASSERT_TRUE(compositor.ok()) << compositor.error();
    m_compositor = std::move(compositor).value();
  }

  // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded and
  // null returned; callers assert the pointer before using it. An empty clock means the real one.
  std::unique_ptr<ExtIdleNotifySource> connect(ExtIdleNotifySource::Clock clock = {}) {
    auto source = ExtIdleNotifySource::create(m_compositor->socket_path(), std::move(clock));
    EXPECT_TRUE(source.ok()) << source.error();
    return source.ok() ? std::move(source).value() : nullptr;
  }

  // On an error the result is -1ns, which no expected duration here equals, so the caller's
  // comparison fails as well.
  static std::chrono::nanoseconds idle(IdleSource& source) {
    auto idle = source.idle_time();
    EXPECT_TRUE(idle.ok()) << idle.error();
    return idle.ok() ? idle.value() : -1ns;
  }

  std::unique_ptr<FakeIdleCompositor> m_compositor;
};

TEST_F(ExtIdleNotifySourceTest, AsksForOneOneSecondNotification) {
  auto source = connect();
  ASSERT_TRUE(source);
  EXPECT_EQ(m_compositor->notification_timeouts(), std::vector<std::uint32_t>{1000});
  EXPECT_EQ(source->name(), "Wayland ext-idle-notify-v1");
  source.reset();
  // The notification is destroyed with the source, not left behind in the compositor (which handles the
  // request in its own time).
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // The loop ends as soon as the list is empty; the 5 s only bound a failing run.
  while (!m_compositor->notification_timeouts().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(m_compositor->notification_timeouts().empty());
}

// Under an application's idle inhibitor, version 1's notification never goes idle (the desktop holds the idle
// time at zero); where the compositor offers version 2, the input-idle notification does, and Hoonk's own rules
// decide about the inhibitor.
TEST(ExtIdleNotifyVersionTest, VersionTwoSeesIdlenessUnderAnInhibitor) {
  for (std::uint32_t version : {1u, 2u}) {
    FakeIdleCompositor::Options options;
    options.idle_notifier_version = version;
    auto compositor = FakeIdleCompositor::start(options);
    ASSERT_TRUE(compositor.ok()) << compositor.error();
    auto now = std::chrono::steady_clock::time_point() + 1000h;
    // The clock reads now by reference, so time passes only where the test adds to it.
    auto source = ExtIdleNotifySource::create(compositor.value()->socket_path(), [&now] { return now; });
    ASSERT_TRUE(source.ok()) << source.error();
    EXPECT_EQ(source.value()->input_idle(), version == 2);
    EXPECT_EQ(source.value()->hides_idle_under_inhibitors(), version == 1);

    compositor.value()->set_inhibited(true);
    compositor.value()->go_idle();
    // The source has not read idled yet, so these 5 s are not counted: version 2 gives just the 1
    // s timeout, version 1 stays at 0.
    now += 5s;
    auto idle = source.value()->idle_time();
    ASSERT_TRUE(idle.ok()) << idle.error();
    EXPECT_EQ(idle.value(), version == 2 ? std::chrono::nanoseconds(1s) : 0ns) << "version " << version;
  }
}

// With a clock the test moves, the derived duration is exact: the timeout counts as already idle when `idled`
// is read, and the count restarts from 0 at `resumed`.
TEST_F(ExtIdleNotifySourceTest, CountsFromIdledPlusTheTimeoutAndDropsToZeroOnResume) {
  auto now = std::chrono::steady_clock::time_point() + 1000h;
  auto source = connect([&now] { return now; });
  ASSERT_TRUE(source);

  EXPECT_EQ(idle(*source), 0ns);
  now += 700ms;
  EXPECT_EQ(idle(*source), 0ns) << "before idled the last input was less than the timeout ago";

  m_compositor->go_idle();
  EXPECT_EQ(idle(*source), 1s);
  // The idled event was read as 1 s; 999 ms more make 1999 ms, which whole seconds cut to 1. The
  // next 178.001 s bring it to 180 s exactly.
  now += 999ms;
  EXPECT_EQ(idle(*source), 1999ms);
  EXPECT_EQ(whole_idle_seconds(source->idle_time()), 1u);
  now += 178s + 1ms;
  EXPECT_EQ(whole_idle_seconds(source->idle_time()), 180u);

  m_compositor->resume();
  EXPECT_EQ(idle(*source), 0ns);
  now += 5s;
  EXPECT_EQ(idle(*source), 0ns) << "no idled since resumed: still under the timeout";

  m_compositor->go_idle();
  now += 400ms;  // read late: the time of reading is what counts
  EXPECT_EQ(idle(*source), 1s);
}

// Both events can wait in the socket between two queries (the user came back within the second); what counts
// is the last one.
TEST_F(ExtIdleNotifySourceTest, IdledAndResumedBetweenTwoQueriesReadAsActive) {
  auto source = connect();
  ASSERT_TRUE(source);
  m_compositor->go_idle();
  m_compositor->resume();
  EXPECT_EQ(idle(*source), 0ns);
}

TEST_F(ExtIdleNotifySourceTest, GrowsWithTheRealClock) {
  auto source = connect();
  ASSERT_TRUE(source);
  m_compositor->go_idle();
  auto first = idle(*source);
  EXPECT_GE(first, 1s);
  // The lower bounds add up as 1 s + 1.2 s = 2.2 s; there is no upper bound, since a sleep may run
  // longer than asked.
  std::this_thread::sleep_for(1200ms);
  auto later = idle(*source);
  EXPECT_GE(later, 2200ms);
  EXPECT_GE(later - first, 1200ms);
  m_compositor->resume();
  EXPECT_EQ(idle(*source), 0ns);
}

TEST_F(ExtIdleNotifySourceTest, FailsQuietlyOnceTheCompositorIsGone) {
  auto source = connect();
  ASSERT_TRUE(source);
  m_compositor->go_idle();
  EXPECT_GE(idle(*source), 1s);
  // With the fake destroyed, each of the three queries must give the same error, count as 0 s and
  // print nothing.
  m_compositor.reset();

  testing::CapturedOutput output;
  for (int i = 0; i < 3; ++i) {
    auto idle = source->idle_time();
    ASSERT_FALSE(idle.ok());
    EXPECT_EQ(idle.error(), "Wayland connection lost: Broken pipe");
    EXPECT_EQ(whole_idle_seconds(idle), 0u);
  }
  EXPECT_EQ(output.finish(), "");
}

struct MissingCase {
  const char* label;
  FakeIdleCompositor::Options options;
  const char* reason;
};

// GoogleTest finds this by its name and argument type and prints the label instead of the struct's
// raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class ExtIdleNotifyCreateTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ExtIdleNotifyCreateTest, FailsWhenTheCompositorLacksAGlobal) {
  auto compositor = FakeIdleCompositor::start(GetParam().options);
  ASSERT_TRUE(compositor.ok()) << compositor.error();
  auto source = ExtIdleNotifySource::create(compositor.value()->socket_path());
  ASSERT_FALSE(source.ok());
  EXPECT_EQ(source.error(), GetParam().reason);
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ between cases.
INSTANTIATE_TEST_SUITE_P(Globals, ExtIdleNotifyCreateTest,
                         ::testing::Values(MissingCase{"no_notifier",
                                                       {.offer_seat = true, .offer_idle_notifier = false},
                                                       "the compositor does not offer ext_idle_notifier_v1"},
                                           MissingCase{"no_seat",
                                                       {.offer_seat = false, .offer_idle_notifier = true},
                                                       "the compositor offers no seat"}),
                         [](const auto& info) { return std::string(info.param.label); });

// An empty name and an unreachable socket give different errors; the second is matched only in
// part.
TEST(ExtIdleNotifyCreateWithoutServerTest, FailsWithoutACompositor) {
  auto unset = ExtIdleNotifySource::create("");
  ASSERT_FALSE(unset.ok());
  EXPECT_EQ(unset.error(), "WAYLAND_DISPLAY is not set");
  auto absent = ExtIdleNotifySource::create("/nonexistent/hoonk-wayland-0");
  ASSERT_FALSE(absent.ok());
  EXPECT_NE(absent.error().find("cannot connect to Wayland display"), std::string::npos) << absent.error();
}

}  // namespace
}  // namespace hoonk
