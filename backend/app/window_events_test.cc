#include "app/window_events.h"

#include <gtest/gtest.h>

#include "testing/capturing_console.h"
#include "testing/fake_window.h"

namespace hoonk {
namespace {

TEST(HandleWindowEvent, CloseHidesAndVetoesEvenWhenHidingFails) {
  for (bool hide_fails : {false, true}) {
    testing::FakeWindow window;
    window.visible = true;
    window.fail_all = hide_fails;
    testing::CapturingConsole console;
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    handle_window_event(window, close, console);
    EXPECT_TRUE(close.close_prevented());
    EXPECT_EQ(console.out_lines(), std::vector<std::string>{"Close Requested - Hiding"});
    EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
    EXPECT_EQ(window.visible, hide_fails);
  }
}

TEST(HandleWindowEvent, IgnoresEverythingElse) {
  for (auto kind : {WindowEvent::Kind::Focused, WindowEvent::Kind::Unfocused, WindowEvent::Kind::Other}) {
    testing::FakeWindow window;
    testing::CapturingConsole console;
    WindowEvent event{kind};
    handle_window_event(window, event, console);
    EXPECT_FALSE(event.close_prevented());
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(window.calls.empty());
  }
}

}  // namespace
}  // namespace hoonk
