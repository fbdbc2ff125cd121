#include "platform/linux/presence/session_lock_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/testing/fake_lock_services.h"
#include "platform/linux/testing/spin_main_context.h"
#include "testing/capturing_console.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::CapturingConsole;
using testing::FakeLogind;
using testing::FakeScreenSaver;
using testing::SessionBus;
using testing::spin_until;

const std::uint32_t kOurPid = static_cast<std::uint32_t>(::getpid());

// Two real dbus-daemons of the test's own, one standing for the system bus and one for the session bus, and
// the watch on the test thread's main context.
class SessionLockWatchTest : public ::testing::Test {
 public:
  // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the tests can use
  // both buses without checking them.
  void SetUp() override {
    auto system = SessionBus::start();
    auto session = SessionBus::start();
    ASSERT_TRUE(system.ok() && session.ok()) << "this test needs dbus-daemon";
    m_system = std::move(system).value();
    m_session = std::move(session).value();
  }

  // An empty address already means "no system bus", so "-" stands for the fixture's own bus. The
  // callback holds this fixture, which is sound because the tests keep the watch in a local or a
  // temporary that dies before the fixture.
  std::unique_ptr<SessionLockWatch> watch(std::string session_id = "", std::string system_address = "-") {
    SessionLockWatch::Options options{system_address == "-" ? m_system->address() : system_address,
                                      m_session->address(),
                                      kOurPid,
                                      std::move(session_id),
                                      {gnome_screen_saver(), freedesktop_screen_saver()}};
    auto w = std::make_unique<SessionLockWatch>(std::move(options), m_console);
    w->watch([this] { ++m_changes; });
    return w;
  }

  // ASSERT needs a function returning void, so a failed start is recorded with EXPECT and handed
  // back as null.
  std::unique_ptr<FakeLogind> logind(bool locked, std::uint32_t pid = kOurPid, bool auto_finds_it = false) {
    auto fake = FakeLogind::start(m_system->address(), pid, locked, auto_finds_it);
    EXPECT_TRUE(fake.ok()) << fake.error();
    return fake.ok() ? std::move(fake).value() : nullptr;
  }

  std::unique_ptr<FakeScreenSaver> screen_saver(ScreenSaverService service, bool active) {
    auto fake = FakeScreenSaver::start(m_session->address(), std::move(service), active);
    EXPECT_TRUE(fake.ok()) << fake.error();
    return fake.ok() ? std::move(fake).value() : nullptr;
  }

  std::unique_ptr<SessionBus> m_system;
  std::unique_ptr<SessionBus> m_session;
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
  int m_changes = 0;
};

// Each source alone: locked at start, unlock and lock, the service gone (no lock) and back (asked again).
struct Source {
  // Also the suffix of the generated test's name, so it must be unique and made of letters and
  // digits.
  const char* name;
  // Starts the stand-in in the given state; `set` changes it as the real service would say it.
  std::function<std::function<Result<void>(bool)>(SessionLockWatchTest&, bool locked, std::shared_ptr<void>&)>
      start;
};
// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class SessionLockSourceTest : public SessionLockWatchTest, public ::testing::WithParamInterface<Source> {};

TEST_P(SessionLockSourceTest, FollowsTheLockAsTheServiceComesAndGoes) {
  std::shared_ptr<void> service;
  auto set = GetParam().start(*this, true, service);
  // A start that failed returns an empty function and leaves the holder empty, so this stops the
  // test before `set` is called.
  ASSERT_TRUE(service);
  auto w = watch();
  EXPECT_FALSE(w->active()) << "nothing is known before the service answers";
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "locked when the watch starts";

  ASSERT_TRUE(set(false).ok());
  ASSERT_TRUE(spin_until([&] { return !w->active(); })) << "unlocked";
  ASSERT_TRUE(set(true).ok());
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "locked again";

  service.reset();
  ASSERT_TRUE(spin_until([&] { return !w->active(); })) << "the lock's word goes with the service";
  set = GetParam().start(*this, true, service);
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "a service that comes back is asked again";
  // One call for each turn of the state: locked, unlocked, locked, service gone, service back. A
  // repeated call for an unchanged state would make the count exceed five.
  EXPECT_EQ(m_changes, 5);
}

template <class Fake>
std::function<Result<void>(bool)> keep(std::unique_ptr<Fake> fake, std::shared_ptr<void>& holder,
                                       Result<void> (Fake::*set)(bool)) {
  std::shared_ptr<Fake> shared(std::move(fake));
  holder = shared;
  std::weak_ptr<Fake> weak = shared;
  return [weak, set](bool locked) -> Result<void> {
    auto fake = weak.lock();
    if (!fake) return make_error("the stand-in is gone");
    return (fake.get()->*set)(locked);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SessionLockSourceTest,
    ::testing::Values(
        Source{"Logind",
               [](SessionLockWatchTest& t, bool locked, std::shared_ptr<void>& holder) {
                 // The same arguments serve the first start and the return, so the test can bring
                 // the service back in whatever state it asks for.
                 auto fake = FakeLogind::start(t.m_system->address(), kOurPid, locked);
                 return fake.ok() ? keep(std::move(fake).value(), holder, &FakeLogind::set_locked) : nullptr;
               }},
        Source{"GnomeScreenSaver",
               [](SessionLockWatchTest& t, bool locked, std::shared_ptr<void>& holder) {
                 auto fake = FakeScreenSaver::start(t.m_session->address(), gnome_screen_saver(), locked);
                 return fake.ok() ? keep(std::move(fake).value(), holder, &FakeScreenSaver::set_active)
                                  : nullptr;
               }},
        Source{"FreedesktopScreenSaver",
               [](SessionLockWatchTest& t, bool locked, std::shared_ptr<void>& holder) {
                 auto fake =
                     FakeScreenSaver::start(t.m_session->address(), freedesktop_screen_saver(), locked);
                 return fake.ok() ? keep(std::move(fake).value(), holder, &FakeScreenSaver::set_active)
                                  : nullptr;
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where logind places this process in no session, XDG_SESSION_ID and then the user's display session are
// asked; where none is found, one line says what is watched instead.
TEST_F(SessionLockWatchTest, FindsTheSessionAnotherWayOrSaysWhatIsWatched) {
  struct Case {
    const char* what;
    std::uint32_t logind_pid;
    const char* session_id;
    bool auto_finds_it;
    bool found;
  };
  // The rows go from the first way of lookup to the last. In the fourth, pid 1 is not this process
  // and "99" names no session, so only the display session is left to find. The row that finds
  // nothing must stay last: the console is shared by all rows, and its line would break the check
  // for silence in a later one.
  for (const Case& c :
       {Case{"by pid", kOurPid, "", false, true}, Case{"by XDG_SESSION_ID", 1, "7", false, true},
        Case{"the display session", 1, "", true, true},
        Case{"a stale XDG_SESSION_ID, then the display session", 1, "99", true, true},
        Case{"none", 1, "99", false, false}}) {
    SCOPED_TRACE(c.what);
    auto fake = logind(true, c.logind_pid, c.auto_finds_it);
    ASSERT_TRUE(fake);
    auto w = watch(c.session_id);
    if (c.found) {
      ASSERT_TRUE(spin_until([&] { return w->active(); }));
      EXPECT_EQ(w->session_path(), FakeLogind::kSessionPath);
      EXPECT_EQ(m_console->lines().size(), 0u);
    } else {
      ASSERT_TRUE(spin_until([&] { return !m_console->out_lines().empty(); }));
      EXPECT_EQ(
          m_console->out_lines(),
          std::vector<std::string>{
              "Screen lock: logind knows no session of this process (GDBus.Error:org.freedesktop.login1."
              "NoSuchSession: No session found); watching only GNOME screen saver, freedesktop screen "
              "saver"});
      EXPECT_FALSE(w->active());
    }
  }
}

TEST_F(SessionLockWatchTest, WithoutLogindOneLineSaysWhatIsWatched) {
  struct Case {
    const char* what;
    std::string system_address;
    std::string line_start;
  };
  for (const Case& c : {Case{"no system bus", "", "Screen lock: no system bus; "},
                        Case{"a system bus that does not answer", "unix:path=/nonexistent/hoonk-system-bus",
                             "Screen lock: no system bus ("},
                        Case{"logind not on it", "-", "Screen lock: logind is not on the system bus; "}}) {
    SCOPED_TRACE(c.what);
    // A fresh console for each row, since the line from the row before would satisfy the wait and
    // spoil the count.
    m_console = std::make_shared<CapturingConsole>();
    auto saver = screen_saver(gnome_screen_saver(), true);
    auto w = watch("", c.system_address);
    ASSERT_TRUE(spin_until([&] { return w->active() && !m_console->out_lines().empty(); }))
        << "the screen saver still tells the lock";
    // The condition never holds, so this just runs the loop for 100 ms, giving a second line the
    // time to turn up before the lines are counted.
    spin_until([] { return false; }, 100ms);
    auto lines = m_console->out_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.line_start)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; watching only GNOME screen saver, freedesktop screen saver"))
        << lines[0];
  }
  // The name follows from the options, not from what answers: an empty system address leaves
  // logind out, while the next check names it though no logind is on that bus. Each temporary
  // watch lives until its comparison ends, which keeps the returned view valid.
  EXPECT_EQ(watch("", "")->name(), "the screen is locked (GNOME screen saver, freedesktop screen saver)");
  EXPECT_EQ(watch()->name(), "the screen is locked (logind, GNOME screen saver, freedesktop screen saver)");
}

// Services that never answer must not hold the main thread; the other source still tells the lock, and the
// watch may go with its questions open.
TEST_F(SessionLockWatchTest, AHungServiceNeitherBlocksNorOutlivesTheWatch) {
  auto hung_logind = logind(false);
  ASSERT_TRUE(hung_logind);
  // Hung before the watch exists, so that its very first question stays open.
  hung_logind->hang();
  auto hung_saver = screen_saver(freedesktop_screen_saver(), true);
  hung_saver->hang();
  auto saver = screen_saver(gnome_screen_saver(), false);
  auto w = watch();
  // Waits until both questions have reached the hung services; otherwise the watch could be
  // destroyed with nothing open.
  ASSERT_TRUE(spin_until([&] { return hung_logind->calls() >= 1 && hung_saver->calls() >= 1; }));
  ASSERT_TRUE(saver->set_active(true).ok());
  ASSERT_TRUE(spin_until([&] { return w->active(); })) << "the loop runs while two questions hang";
  w.reset();
  spin_until([] { return false; }, 200ms);  // the cancelled questions come back to nobody
  // The one change is the GNOME screen saver's lock. The hung screen saver was started active, so
  // an answer from it getting through could not go unnoticed as a mere "not locked".
  EXPECT_EQ(m_changes, 1);
}

TEST_F(SessionLockWatchTest, TheSystemBusGoingAwayEndsLogindsLock) {
  auto fake = logind(true);
  auto w = watch();
  ASSERT_TRUE(spin_until([&] { return w->active(); }));
  fake.reset();
  m_system.reset();
  EXPECT_TRUE(spin_until([&] { return !w->active(); }));
}

}  // namespace
}  // namespace hoonk::linux
