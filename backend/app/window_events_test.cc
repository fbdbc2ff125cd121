/*
 * Checks what a window event does to the window, the console and the notifications, with fakes in
 * place of all three. The fake window keeps the callback given to minimize_then in minimize_done,
 * so a test delivers the desktop's verdict by calling it and never waits out the patience. One
 * test stops before that verdict, one delivers it both ways, and the last sends events that are
 * not close requests.
 */
#include "app/window_events.h"

#include <gtest/gtest.h>

#include "testing/capturing_console.h"
#include "testing/fake_platform.h"
#include "testing/fake_window.h"

namespace hoonk {
namespace {

TEST(HandleWindowEvent, CloseHidesWithATrayMinimizesWithoutAndVetoesEvenWhenThatFails) {
  struct Case {
    bool tray_shown;
    bool fails;
    const char* line;
    const char* call;
  };
  // Both tray states, each with a window that obeys and one that fails. The expected line and call
  // do not depend on the failure, because the handler drops the result of hide() and vetoes the
  // close after either branch.
  const Case cases[] = {
      {true, false, "Close Requested - Hiding", "hide"},
      {true, true, "Close Requested - Hiding", "hide"},
      {false, false, "Close Requested - Minimizing (no tray to return from)", "minimize"},
      {false, true, "Close Requested - Minimizing (no tray to return from)", "minimize"},
  };
  for (const auto& c : cases) {
    testing::FakeWindow window;
    window.visible = true;
    window.fail_all = c.fails;
    testing::CapturingConsole console;
    testing::FakePlatform::Log log;
    testing::FakePlatform platform(log);
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    handle_window_event(window, close, console, c.tray_shown, platform);
    EXPECT_TRUE(close.close_prevented()) << c.line;
    EXPECT_EQ(console.out_lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(window.calls, std::vector<std::string>{c.call});
    // Only a hide that worked takes the window away: {true, false} gives false || false, so not
    // visible. A failed hide leaves it visible, and without a tray nothing is hidden before the
    // verdict.
    EXPECT_EQ(window.visible, c.fails || !c.tray_shown) << c.line;
    EXPECT_EQ(static_cast<bool>(window.minimize_done), !c.tray_shown) << "a verdict is awaited without a tray";
    EXPECT_TRUE(log.notifications.empty());
  }
}

// Without a tray, what the desktop did decides: a window it minimized stays so, quietly; one it left alone
// (Sway, a window manager that ignores the request) is hidden, and one notification says how to get it back.
TEST(HandleWindowEvent, AMinimizeTheDesktopIgnoredHidesTheWindowAndSaysHowToGetItBack) {
  for (bool minimized : {true, false}) {
    SCOPED_TRACE(minimized ? "minimized" : "ignored");
    testing::FakeWindow window;
    window.visible = true;
    testing::CapturingConsole console;
    testing::FakePlatform::Log log;
    testing::FakePlatform platform(log);
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    handle_window_event(window, close, console, false, platform);
    ASSERT_TRUE(window.minimize_done);
    EXPECT_EQ(window.minimize_patience, kMinimizePatience);
    window.minimize_done(minimized);
    EXPECT_EQ(window.visible, minimized);
    const std::vector<std::string> expected =
        minimized ? std::vector<std::string>{"minimize"} : std::vector<std::string>{"minimize", "hide"};
    EXPECT_EQ(window.calls, expected);
    // An ASSERT, so that a wrong count leaves the test before entry 0 is read below.
    ASSERT_EQ(log.notifications.size(), minimized ? 0u : 1u);
    if (minimized) continue;
    EXPECT_EQ(log.notifications[0].tag, kWindowHiddenNotification);
    EXPECT_EQ(log.notifications[0].notification.summary, "Hoonk is still running");
    EXPECT_EQ(log.notifications[0].notification.body, "Its window is hidden. Start Hoonk again to show it.");
    EXPECT_EQ(console.out_lines().back(),
              "The desktop did not minimize the window - Hiding (start Hoonk again to show it)");
  }
}

TEST(HandleWindowEvent, IgnoresEverythingElse) {
  for (auto kind : {WindowEvent::Kind::Focused, WindowEvent::Kind::Unfocused, WindowEvent::Kind::Other}) {
    testing::FakeWindow window;
    testing::CapturingConsole console;
    testing::FakePlatform::Log log;
    testing::FakePlatform platform(log);
    WindowEvent event{kind};
    // With tray_shown true, an event mistaken for a close would reach hide() at once and show up
    // in window.calls.
    handle_window_event(window, event, console, true, platform);
    EXPECT_FALSE(event.close_prevented());
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(window.calls.empty());
  }
}

}  // namespace
}  // namespace hoonk
