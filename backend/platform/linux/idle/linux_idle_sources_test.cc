/*
 * Checks which idle sources are listed for a session, and which one is chosen when they are tried
 * against running servers. The order test only compares names. The parameterized test builds a
 * desktop from a fake compositor, a private bus, a fake Mutter and Xvfb, fills the environment
 * with their addresses and runs choose_idle_source over the list. The last test goes through
 * platform_idle_sources, with the process's own variables replaced for its duration.
 */
#include "platform/linux/idle/linux_idle_sources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <thread>

#include "commands/idle_platform.h"
#include "commands/idle_seconds.h"
#include "platform/linux/testing/fake_idle_compositor.h"
#include "platform/linux/testing/fake_mutter_idle_monitor.h"
#include "testing/capturing_console.h"
#include "testing/test_servers.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::CapturingConsole;
using testing::FakeIdleCompositor;
using testing::FakeMutterIdleMonitor;
using testing::SessionBus;
using testing::XvfbServer;

std::vector<std::string> names(const std::vector<IdleSourceCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(c.name);
  return out;
}

// No factory is run here, so the displays named need not exist.
TEST(LinuxIdleSourcesTest, OrderFollowsTheKindOfSession) {
  EXPECT_EQ(names(linux_idle_sources({.wayland_display = "wayland-0", .x11_display = ":0"})),
            (std::vector<std::string>{"Wayland ext-idle-notify-v1", "Wayland org_kde_kwin_idle",
                                      "GNOME Mutter IdleMonitor (D-Bus)", "X11 XScreenSaver"}));
  EXPECT_EQ(names(linux_idle_sources({.wayland_display = "", .x11_display = ":0"})),
            (std::vector<std::string>{"X11 XScreenSaver", "GNOME Mutter IdleMonitor (D-Bus)"}));
}

// One desktop, made of real servers and stand-ins, and the source the chain should end up with on it.
struct Desktop {
  enum class Wayland { None, WithIdleNotify, WithBoth, WithKdeIdleOnly, WithoutIdleNotify } wayland;
  bool mutter;
  enum class X11 { None, WithScreenSaver, WithoutScreenSaver } x11;
};

struct ChainCase {
  const char* label;
  Desktop desktop;
  const char* chosen;  // nullptr: none works
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ChainCase's namespace;
// failures then show the label instead of raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.label; }

class LinuxIdleChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(LinuxIdleChainTest, PicksTheFirstSourceThatWorks) {
  const Desktop& d = GetParam().desktop;
  // A part the desktop lacks leaves its field empty; without a compositor that selects the X11
  // order.
  LinuxIdleEnvironment environment;

  // The servers are held outside the ifs so that they run until the test ends. The source is
  // declared after them and so is destroyed first, while they are still up.
  std::unique_ptr<FakeIdleCompositor> compositor;
  if (d.wayland != Desktop::Wayland::None) {
    auto started =
        FakeIdleCompositor::start({.offer_idle_notifier = d.wayland == Desktop::Wayland::WithIdleNotify ||
                                                          d.wayland == Desktop::Wayland::WithBoth,
                                   .offer_kde_idle = d.wayland == Desktop::Wayland::WithKdeIdleOnly ||
                                                     d.wayland == Desktop::Wayland::WithBoth});
    ASSERT_TRUE(started.ok()) << started.error();
    compositor = std::move(started).value();
    environment.wayland_display = compositor->socket_path();
  }
  // The bus is always there, as on any desktop; Mutter may or may not be on it.
  auto bus = SessionBus::start();
  ASSERT_TRUE(bus.ok()) << "this test needs dbus-daemon: " << bus.error();
  // Set in every case, so the Mutter candidate asks this private bus and not the session bus of
  // whoever runs the test.
  environment.session_bus_address = bus.value()->address();
  std::unique_ptr<FakeMutterIdleMonitor> mutter;
  if (d.mutter) {
    auto started = FakeMutterIdleMonitor::start(environment.session_bus_address, 3000);
    ASSERT_TRUE(started.ok()) << started.error();
    mutter = std::move(started).value();
  }
  std::unique_ptr<XvfbServer> xvfb;
  if (d.x11 != Desktop::X11::None) {
    std::vector<std::string> args;
    // Xvfb still accepts connections, but without the extension the X11 source has to fail and let
    // the chain move on.
    if (d.x11 == Desktop::X11::WithoutScreenSaver) args = {"-extension", "MIT-SCREEN-SAVER"};
    auto started = XvfbServer::start(args);
    ASSERT_TRUE(started.ok()) << "this test needs Xvfb: " << started.error();
    xvfb = std::move(started).value();
    environment.x11_display = xvfb->display();
  }

  CapturingConsole console;
  auto source = choose_idle_source(linux_idle_sources(environment), console);
  // Holds for both outcomes: when no candidate works the chain still returns a source that can be
  // queried.
  ASSERT_NE(source, nullptr);
  if (GetParam().chosen) {
    EXPECT_EQ(source->name(), GetParam().chosen);
    // Comparing the whole list also shows that candidates which failed on the way printed nothing
    // here.
    EXPECT_EQ(console.out_lines(),
              std::vector<std::string>{std::string("Idle time source: ") + GetParam().chosen});
    EXPECT_TRUE(console.err_lines().empty());
    EXPECT_TRUE(source->idle_time().ok());
  } else {
    EXPECT_TRUE(console.out_lines().empty());
    ASSERT_EQ(console.err_lines().size(), 1u);
    // rfind from position 0 matches only at the start of the line, so what follows the prefix is
    // left open and is printed if the check fails.
    EXPECT_EQ(console.err_lines()[0].rfind("Idle time source: none available; idle time will read 0", 0), 0u)
        << console.err_lines()[0];
    EXPECT_EQ(whole_idle_seconds(source->idle_time()), 0u);
  }
  (void)source->idle_time();
  // Both branches have queried once already; after this further query the line printed by the
  // choice must still be the only one.
  EXPECT_EQ(console.lines().size(), 1u) << "queries print nothing";
}

using W = Desktop::Wayland;
using X = Desktop::X11;
// Each case makes the candidates before the expected one fail. For sway_1_7 the compositor lacks
// ext-idle-notify, so the second entry wins although X11 would work too; for
// other_wayland_with_xwayland the first three fail and X11 is left. The labels become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Desktops, LinuxIdleChainTest,
    ::testing::Values(
        ChainCase{"wlroots", {W::WithIdleNotify, false, X::WithScreenSaver}, "Wayland ext-idle-notify-v1"},
        ChainCase{"kwin", {W::WithBoth, false, X::WithScreenSaver}, "Wayland ext-idle-notify-v1"},
        ChainCase{"sway_1_7", {W::WithKdeIdleOnly, false, X::WithScreenSaver}, "Wayland org_kde_kwin_idle"},
        ChainCase{"gnome_wayland",
                  {W::WithoutIdleNotify, true, X::WithScreenSaver},
                  "GNOME Mutter IdleMonitor (D-Bus)"},
        ChainCase{"other_wayland_with_xwayland",
                  {W::WithoutIdleNotify, false, X::WithScreenSaver},
                  "X11 XScreenSaver"},
        ChainCase{"x11", {W::None, true, X::WithScreenSaver}, "X11 XScreenSaver"},
        ChainCase{"x11_without_screensaver_on_gnome",
                  {W::None, true, X::WithoutScreenSaver},
                  "GNOME Mutter IdleMonitor (D-Bus)"},
        ChainCase{"nothing_works", {W::WithoutIdleNotify, false, X::WithoutScreenSaver}, nullptr},
        ChainCase{"no_desktop_at_all", {W::None, false, X::None}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was unset is removed again rather than left empty, which is why the old
    // value is optional.
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Kept as a pointer, not a copy, so the name must outlive this object; the callers pass string
  // literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

// The seam the application calls reads the real environment.
TEST(PlatformIdleSourcesTest, FollowsWaylandDisplayFromTheEnvironment) {
  auto compositor = FakeIdleCompositor::start();
  ASSERT_TRUE(compositor.ok()) << compositor.error();
  // These are destroyed in reverse order after the source, so the environment is restored once
  // nothing uses it.
  ScopedEnv wayland("WAYLAND_DISPLAY", compositor.value()->socket_path());
  ScopedEnv display("DISPLAY", "");
  // With no bus at this path and DISPLAY empty, the test passes only if WAYLAND_DISPLAY was read
  // and led to the fake compositor.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hoonk-test-bus");

  CapturingConsole console;
  auto source = choose_idle_source(platform_idle_sources(), console);
  EXPECT_EQ(source->name(), "Wayland ext-idle-notify-v1");
  EXPECT_EQ(console.out_lines(), std::vector<std::string>{"Idle time source: Wayland ext-idle-notify-v1"});
}

}  // namespace
}  // namespace hoonk
