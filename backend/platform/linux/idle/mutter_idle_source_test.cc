#include "platform/linux/idle/mutter_idle_source.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "commands/idle_seconds.h"
#include "platform/linux/testing/fake_mutter_idle_monitor.h"
#include "testing/captured_output.h"
#include "testing/test_servers.h"

// The source against a stand-in Mutter: what a real one cannot be made to do (hang, answer nonsense, leave
// and come back) and the watches' bookkeeping. The real Mutter is driven end to end (tests/e2e/desktops).
namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::FakeMutterIdleMonitor;
using testing::SessionBus;
using Clock = std::chrono::steady_clock;

// Runs the main context, as the GTK loop would, until every call on its way has been answered.
void await_replies(MutterIdleSource& source) {
  while (source.call_pending()) g_main_context_iteration(nullptr, TRUE);
}

// Runs the main context until `done` holds (signals have no reply to wait for); false after 5 s.
template <class Done>
bool spin_until(Done done) {
  const auto end = Clock::now() + 5s;
  while (!done()) {
    if (Clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// A query whose answer is Mutter's state now: one query sends the call, the next serves its answer.
Result<std::chrono::nanoseconds> fresh_idle_time(MutterIdleSource& source) {
  await_replies(source);
  (void)source.idle_time();
  await_replies(source);
  return source.idle_time();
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

TEST_F(MutterIdleSourceTest, StartsFromMuttersCount) {
  for (auto ms : {0ms, 1999ms, 180'000ms, 7'200'123ms}) {
    auto mutter = start_mutter(static_cast<std::uint64_t>(ms.count()));
    ASSERT_TRUE(mutter);
    auto source = MutterIdleSource::create(m_bus->address());
    ASSERT_TRUE(source.ok()) << source.error();
    EXPECT_EQ(mutter->watches(), 2) << "an idle watch and a user-active watch";
    auto idle = fresh_idle_time(*source.value());
    ASSERT_TRUE(idle.ok()) << idle.error();
    EXPECT_GE(idle.value() + 50ms, ms) << "the count less the reply's travel";
    EXPECT_LT(idle.value(), ms + 1s);
  }
}

// Input is known when Mutter fires the user-active watch, not at the next query; the watch is one-shot and
// armed again once the idle watch says the user went idle.
TEST_F(MutterIdleSourceTest, InputReadsZeroAtOnceAndTheWatchIsArmedAgainWhenIdle) {
  auto mutter = start_mutter(9'000);
  ASSERT_TRUE(mutter);
  auto created = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(created.ok()) << created.error();
  auto& source = *created.value();
  EXPECT_EQ(whole_idle_seconds(source.idle_time()), 9u);
  await_replies(source);

  mutter->input();
  ASSERT_TRUE(spin_until([&] { return !source.user_active_watch_armed(); }));
  auto idle = source.idle_time();
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_EQ(idle.value(), 0ns) << "no query was needed to see the input";

  // Typing on: nothing is armed, nothing fires, and the count stays 0 until the idle watch.
  for (int i = 0; i < 3; ++i) {
    mutter->input();
    EXPECT_EQ(fresh_idle_time(source).value(), 0ns);
  }
  EXPECT_EQ(mutter->user_active_watches(), 0);

  // As Mutter's, the idle watch fires a second after the last input (the answers that came meanwhile handled as
  // they came).
  await_replies(source);
  std::this_thread::sleep_for(1s);
  mutter->go_idle(1000);
  ASSERT_TRUE(spin_until([&] { return source.user_active_watch_armed(); }));
  EXPECT_EQ(mutter->user_active_watches(), 1);
  idle = source.idle_time();
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_GE(idle.value(), 1s);
  EXPECT_LT(idle.value(), 2s);

  mutter->input();
  ASSERT_TRUE(spin_until([&] { return !source.user_active_watch_armed(); }));
  EXPECT_EQ(source.idle_time().value(), 0ns);
}

TEST_F(MutterIdleSourceTest, CreateFailsWhenMutterIsNotOnTheBus) {
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_FALSE(source.ok());
  EXPECT_NE(source.error().find("org.gnome.Mutter.IdleMonitor is not on the session bus"), std::string::npos)
      << source.error();
}

TEST(MutterIdleSourceCreateTest, FailsWhenTheBusCannotBeReached) {
  auto source = MutterIdleSource::create("unix:path=/nonexistent/hoonk-test-bus");
  ASSERT_FALSE(source.ok());
  EXPECT_NE(source.error().find("cannot connect to the session bus"), std::string::npos) << source.error();
}

// A bus daemon that takes the connection and then never answers, and a compositor that never answers: the
// start gives up within its time limit, connection included, instead of hanging.
TEST_F(MutterIdleSourceTest, AHungBusOrMutterCannotHoldTheStart) {
  char folder[] = "/tmp/hoonk-hung-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string socket_path = std::string(folder) + "/bus";
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::snprintf(where.sun_path, sizeof where.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // Connections wait in the backlog: taken by the kernel, never served.
  ASSERT_EQ(::listen(listener, 8), 0);

  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  mutter->set_reply(FakeMutterIdleMonitor::Reply::Never);
  for (const std::string& address : {"unix:path=" + socket_path, m_bus->address()}) {
    SCOPED_TRACE(address);
    const auto start = Clock::now();
    auto source = MutterIdleSource::create(address);
    const auto spent = Clock::now() - start;
    std::printf("create() against a hung %s: %.0f ms\n", address == m_bus->address() ? "Mutter" : "bus",
                std::chrono::duration<double, std::milli>(spent).count());
    EXPECT_FALSE(source.ok());
    EXPECT_LT(spent, MutterIdleSource::kStartTimeout + 1s);
  }
  ::close(listener);
  std::filesystem::remove_all(folder);
}

TEST_F(MutterIdleSourceTest, FailsWhileMutterIsGoneAndStartsAgainWithTheNextOne) {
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

  // A new gnome-shell knows nothing of the old one's watches: they are asked for again.
  mutter = start_mutter(61'000);
  ASSERT_TRUE(mutter);
  ASSERT_TRUE(spin_until([&] { return mutter->watches() == 2; }));
  auto idle = fresh_idle_time(source);
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_GE(idle.value(), 60s);
  EXPECT_LT(idle.value(), 62s);
  mutter->input();
  ASSERT_TRUE(spin_until([&] { return source.idle_time().value() == 0ns; }));
}

TEST_F(MutterIdleSourceTest, RejectsNonsense) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto source = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(source.ok()) << source.error();

  mutter->set_reply(FakeMutterIdleMonitor::Reply::WrongType);
  auto idle = fresh_idle_time(*source.value());
  ASSERT_FALSE(idle.ok());
  EXPECT_NE(idle.error().find("type"), std::string::npos) << idle.error();

  mutter->set_reply(FakeMutterIdleMonitor::Reply::Milliseconds);
  for (std::uint64_t ms : {367ull * 24 * 3600 * 1000, ~0ull}) {
    mutter->set_idle_ms(ms);
    idle = fresh_idle_time(*source.value());
    ASSERT_FALSE(idle.ok()) << ms;
    EXPECT_NE(idle.error().find("impossible idle time of " + std::to_string(ms)), std::string::npos)
        << idle.error();
    EXPECT_EQ(whole_idle_seconds(idle), 0u);
  }
}

// A hung compositor must not hold up the GTK main thread at all: queries keep answering at once, one call at
// most is on its way, and once the last answer is too old they read 0 until Mutter is back.
TEST_F(MutterIdleSourceTest, NeverWaitsForAHungService) {
  auto mutter = start_mutter(1000);
  ASSERT_TRUE(mutter);
  auto created = MutterIdleSource::create(m_bus->address());
  ASSERT_TRUE(created.ok()) << created.error();
  auto& source = *created.value();
  mutter->set_reply(FakeMutterIdleMonitor::Reply::Never);
  await_replies(source);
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
  await_replies(source);
  EXPECT_EQ(whole_idle_seconds(source.idle_time()), 0u);

  mutter->set_reply(FakeMutterIdleMonitor::Reply::Milliseconds);
  mutter->set_idle_ms(4000);
  auto idle = fresh_idle_time(source);
  ASSERT_TRUE(idle.ok()) << idle.error();
  EXPECT_GE(idle.value(), 1s);
}

}  // namespace
}  // namespace hoonk
