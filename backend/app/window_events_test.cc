#include "app/window_events.h"

#include <gtest/gtest.h>

#include "testing/capturing_console.h"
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
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    handle_window_event(window, close, console, c.tray_shown);
    EXPECT_TRUE(close.close_prevented()) << c.line;
    EXPECT_EQ(console.out_lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(window.calls, std::vector<std::string>{c.call});
    // Without a tray the window stays mapped, only minimized.
    EXPECT_EQ(window.visible, c.fails || !c.tray_shown) << c.line;
    EXPECT_EQ(window.minimized, !c.fails && !c.tray_shown) << c.line;
  }
}

TEST(HandleWindowEvent, IgnoresEverythingElse) {
  for (auto kind : {WindowEvent::Kind::Focused, WindowEvent::Kind::Unfocused, WindowEvent::Kind::Other}) {
    testing::FakeWindow window;
    testing::CapturingConsole console;
    WindowEvent event{kind};
    handle_window_event(window, event, console, true);
    EXPECT_FALSE(event.close_prevented());
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(window.calls.empty());
  }
}

}  // namespace
}  // namespace hoonk
