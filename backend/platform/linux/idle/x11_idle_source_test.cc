/*
 * Runs X11IdleSource against real Xvfb servers, with xdotool as the client that gives input.
 * Fixture tests start a server, create a source on it and read idle() around a wait or an input.
 * The plain tests make create() fail and check which step's error comes back.
 */
#include "platform/linux/idle/x11_idle_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/test_servers.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::XvfbServer;

class X11IdleSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = XvfbServer::start();
    ASSERT_TRUE(xvfb.ok()) << "this test needs Xvfb: " << xvfb.error();
    m_xvfb = std::move(xvfb).value();
    auto source = X11IdleSource::create(m_xvfb->display());
    ASSERT_TRUE(source.ok()) << source.error();
    m_source = std::move(source).value();
  }

  std::chrono::nanoseconds idle() {
    auto idle = m_source->idle_time();
    EXPECT_TRUE(idle.ok()) << idle.error();
    // The failure is already recorded by then; -1ns also misses the lower bounds checked below.
    return idle.ok() ? idle.value() : -1ns;
  }

  // Declared before the source, so destroyed after it: the source closes its display while the
  // server still runs.
  std::unique_ptr<XvfbServer> m_xvfb;
  std::unique_ptr<X11IdleSource> m_source;
};

TEST_F(X11IdleSourceTest, GrowsWhileUntouched) {
  ASSERT_TRUE(m_xvfb->xdotool({"mousemove", "5", "5"}).ok());
  auto before = idle();
  std::this_thread::sleep_for(1200ms);
  auto after = idle();
  EXPECT_GE(after, 1s);
  EXPECT_GE(after - before, 1s);
  EXPECT_EQ(m_source->name(), "X11 XScreenSaver");
}

// Input from any client resets the count, not only input to our own windows (xdotool is another client).
TEST_F(X11IdleSourceTest, InputAnywhereResetsIt) {
  // The second move goes where the pointer already is and must still reset the count.
  const std::vector<std::vector<std::string>> inputs = {
      {"mousemove", "40", "30"}, {"mousemove", "40", "30"}, {"key", "shift"}, {"click", "1"}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input[0]);
    // Without this wait the previous input alone could keep the count under 500 ms.
    std::this_thread::sleep_for(1100ms);
    ASSERT_GE(idle(), 1s);
    ASSERT_TRUE(m_xvfb->xdotool(input).ok());
    EXPECT_LT(idle(), 500ms);
  }
}

TEST(X11IdleSourceCreateTest, FailsWithoutTheExtension) {
  auto xvfb = XvfbServer::start({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_TRUE(xvfb.ok()) << "this test needs Xvfb: " << xvfb.error();
  auto source = X11IdleSource::create(xvfb.value()->display());
  ASSERT_FALSE(source.ok());
  EXPECT_NE(source.error().find("MIT-SCREEN-SAVER"), std::string::npos) << source.error();
}

TEST(X11IdleSourceCreateTest, FailsWithoutAServer) {
  struct Case {
    std::string display;
    std::string reason;
  };
  // The empty name returns before Xlib is called; the other gets as far as XOpenDisplay, and needs
  // that display number to be unused.
  for (const auto& [display, reason] :
       std::vector<Case>{{"", "DISPLAY is not set"}, {":4093", "cannot open X display :4093"}}) {
    auto source = X11IdleSource::create(display);
    ASSERT_FALSE(source.ok()) << display;
    EXPECT_EQ(source.error(), reason);
  }
}

}  // namespace
}  // namespace hoonk
