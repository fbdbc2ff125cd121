/*
 * Runs KdeIdleSource against a fake compositor and a clock the test moves by hand. One test
 * follows a source from creation through idle and resume to its release; the other checks the
 * error when the protocol is not offered.
 */
#include "platform/linux/idle/kde_idle_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "commands/idle_seconds.h"
#include "platform/linux/testing/fake_idle_compositor.h"

// The reading itself is shared with ext-idle-notify (ext_idle_notify_source_test.cc covers it in depth);
// here, that the KDE protocol is spoken and its events mean the same. Real Sway 1.7 and KWin: tests/e2e.
namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::FakeIdleCompositor;

TEST(KdeIdleSourceTest, CountsFromIdlePlusTheTimeoutAndDropsToZeroOnResume) {
  auto compositor = FakeIdleCompositor::start({.offer_idle_notifier = false, .offer_kde_idle = true});
  ASSERT_TRUE(compositor.ok()) << compositor.error();
  // The source reads this variable through the lambda's reference, so changing it moves idle time
  // on without sleeping.
  auto now = std::chrono::steady_clock::time_point() + 1000h;
  auto created = KdeIdleSource::create(compositor.value()->socket_path(), [&now] { return now; });
  ASSERT_TRUE(created.ok()) << created.error();
  auto& source = *created.value();
  EXPECT_EQ(source.name(), "Wayland org_kde_kwin_idle");
  EXPECT_EQ(compositor.value()->notification_timeouts(), std::vector<std::uint32_t>{1000});

  EXPECT_EQ(source.idle_time().value(), 0ns);
  compositor.value()->go_idle();
  EXPECT_EQ(source.idle_time().value(), 1s);
  now += 9500ms;
  // 1 s of timeout plus 9.5 s since the event is 10.5 s, which counts as 10 whole seconds.
  EXPECT_EQ(whole_idle_seconds(source.idle_time()), 10u);
  compositor.value()->resume();
  EXPECT_EQ(source.idle_time().value(), 0ns);

  created.value().reset();
  // The release reaches the compositor some time after reset returns, so poll for it on the real
  // clock, for 5 s at the longest.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!compositor.value()->notification_timeouts().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(compositor.value()->notification_timeouts().empty())
      << "the timeout is released with the source";
}

TEST(KdeIdleSourceTest, FailsWhenTheCompositorLacksIt) {
  auto compositor = FakeIdleCompositor::start();
  ASSERT_TRUE(compositor.ok()) << compositor.error();
  auto source = KdeIdleSource::create(compositor.value()->socket_path());
  ASSERT_FALSE(source.ok());
  EXPECT_EQ(source.error(), "the compositor does not offer org_kde_kwin_idle");
}

}  // namespace
}  // namespace hoonk
