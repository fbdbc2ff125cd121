#include "platform/linux/idle/mutter_idle_source.h"

#include <gio/gio.h>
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
using Clock = MutterIdleSource::Clock;

// Runs the main context, as the GTK loop would, until the call on its way has been answered.
void await_reply(MutterIdleSource& source) {
  while (source.call_pending()) g_main_context_iteration(nullptr, TRUE);
}

// A query whose answer is Mutter's state now: one query sends the call, the next serves its answer.
Result<std::chrono::nanoseconds> fresh_idle_time(MutterIdleSource& source) {
  await_reply(source);
  (void)source.idle_time();
  await_reply(source);
  return source.idle_time();
}

TEST(MutterIdleSourceServeTest, ServesTheLastAnswerPlusItsAge) {
  const auto at = Clock::time_point{} + 1h;
  using Answer = MutterIdleSource::Answer;
  using Idle = Result<std::chrono::nanoseconds>;
  struct Case {
    const char* what;
    std::optional<Answer> answer;
    std::chrono::milliseconds later;
    std::optional<std::chrono::nanoseconds> served;  // nothing: the query fails
  };
  const Case cases[] = {
      {"no answer yet", std::nullopt, 0ms, std::nullopt},
      {"a failed call", Answer{make_error("GetIdletime failed"), at}, 0ms, std::nullopt},
      {"an answer just in", Answer{Idle(5s), at}, 0ms, 5s},
      {"aged by the time since", Answer{Idle(5s), at}, 700ms, 5700ms},
      {"still served at the limit", Answer{Idle(0s), at}, MutterIdleSource::kMaxAnswerAge, 2500ms},
      {"too old to serve", Answer{Idle(5s), at}, MutterIdleSource::kMaxAnswerAge + 1ms, std::nullopt},
  };
  for (const auto& c : cases) {
    auto served = MutterIdleSource::serve(c.answer, at + c.later);
    ASSERT_EQ(served.ok(), c.served.has_value()) << c.what;
    if (c.served) {
      EXPECT_EQ(served.value(), *c.served) << c.what;
    }
    const auto seconds = c.served ? std::chrono::floor<std::chrono::seconds>(*c.served).count() : 0;
    EXPECT_EQ(whole_idle_seconds(served), static_cast<std::uint64_t>(seconds)) << c.what;
  }
}

// Every test gets a bus of its own (a real dbus-daemon), so no name or state leaks between them.
class MutterIdleSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = SessionBus::start();
    ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
    m_bus = std::move(bus).value();
  }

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

  for (auto ms : {0ms, 400ms, 1999ms, 180'000ms, 7'200'123ms}) {
    mutter->set_idle_ms(static_cast<std::uint64_t>(ms.count()));
    auto idle = fresh_idle_time(*source.value());
    ASSERT_TRUE(idle.ok()) << idle.error();
    // Plus the moments between the reply and the query that served it.
    EXPECT_GE(idle.value(), ms);
    EXPECT_LT(idle.value(), ms + MutterIdleSource::kMaxAnswerAge);
  }
}

TEST_F(MutterIdleSourceTest, CreateFailsWhenMutterIsNotOnTheBus) {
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
  for (int i = 0; i < 2; ++i) {
    auto idle = fresh_idle_time(source);
    EXPECT_FALSE(idle.ok());
    EXPECT_EQ(whole_idle_seconds(idle), 0u);
  }
  EXPECT_EQ(output.finish(), "") << "a failing query must print nothing";

  mutter = start_mutter(61'000);
  ASSERT_TRUE(mutter);
  auto idle = fresh_idle_time(source);
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_GE(idle.value(), 61s);
  EXPECT_LT(idle.value(), 62s);
}

TEST_F(MutterIdleSourceTest, RejectsAReplyOfTheWrongType) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(source.ok()) << source.error();
  mutter->set_reply(FakeMutterIdleMonitor::Reply::WrongType);
  auto idle = fresh_idle_time(*source.value());
  ASSERT_FALSE(idle.ok());
  EXPECT_NE(idle.error().find("type"), std::string::npos) << idle.error();
}

// A hung compositor must not hold up the GTK main thread at all: queries keep answering at once from the last
// answer, one call at most is on its way, and once the last answer is too old they read 0 until Mutter is
// back.
TEST_F(MutterIdleSourceTest, NeverWaitsForAHungService) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto created = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(created.ok()) << created.error();
  auto& source = *created.value();
  mutter->set_reply(FakeMutterIdleMonitor::Reply::Never);
  await_reply(source);
  const int calls_before = mutter->calls();

  Clock::duration longest{};
  const auto start = Clock::now();
  for (int i = 0; i < 20; ++i) {
    const auto before = Clock::now();
    auto idle = source.idle_time();
    longest = std::max(longest, Clock::now() - before);
    ASSERT_TRUE(idle.ok()) << idle.error();
    EXPECT_GE(idle.value(), 1s);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  const auto spent = Clock::now() - start;
  std::printf("20 queries while Mutter hangs: %.3f ms in all, the longest %.3f ms\n",
              std::chrono::duration<double, std::milli>(spent).count(),
              std::chrono::duration<double, std::milli>(longest).count());
  // A query that waited for the call would take the whole call timeout.
  EXPECT_LT(spent, MutterIdleSource::kCallTimeout / 4);
  EXPECT_TRUE(source.call_pending());
  while (mutter->calls() == calls_before) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(mutter->calls(), calls_before + 1) << "one call on its way at a time";

  // The call times out, and a failed call reads 0.
  await_reply(source);
  EXPECT_EQ(whole_idle_seconds(source.idle_time()), 0u);

  mutter->set_reply(FakeMutterIdleMonitor::Reply::Milliseconds);
  mutter->set_idle_ms(4000);
  auto idle = fresh_idle_time(source);
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_EQ(whole_idle_seconds(idle), 4u);
}

}  // namespace
}  // namespace hoonk
