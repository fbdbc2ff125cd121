// The page idle extension in a real web view on a real X server: what the page reads, the presence the app
// sends the page's process, and when the page is left to the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "base/console.h"
#include "commands/page_idle_platform.h"
#include "platform/linux/idle/x11_idle_source.h"
#include "platform/linux/web/web_view_test_support.h"
#include "platform/linux/web/web_window.h"
#include "testing/brotli_compress.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;

using hoonk::testing::brotli;

using testing::QuietHost;
using testing::run_for;
using testing::run_until;

class PageIdleTest : public ::testing::Test {
 protected:
  // Starts an X server with `xvfb_args`, opens a window on a one-line page on it as the app does, and waits
  // for the page to load.
  void open(std::string idle_source, const std::vector<std::string>& xvfb_args = {}) {
    auto xvfb = hoonk::testing::XvfbServer::start(xvfb_args);
    ASSERT_TRUE(xvfb) << xvfb.error();
    m_xvfb = std::move(xvfb).value();
    setenv("DISPLAY", m_xvfb->display().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    PageContent content{&m_table, std::nullopt, page_idle_setup(idle_source)};
    WindowConfig config{.label = "main", .url = "index.html", .title = "t", .visible = false};
    // The test runs from the build folder's root, beside the web-extensions folder the app's build makes.
    auto window = WebWindow::create(config, content, m_host, std::make_shared<StdConsole>(),
                                    std::filesystem::read_symlink("/proc/self/exe"));
    ASSERT_TRUE(window) << window.error();
    m_window = std::move(window).value();
    ASSERT_TRUE(testing::wait_for_load(m_window->web_view()));
  }

  std::string eval(const std::string& script) { return testing::eval(m_window->web_view(), script); }

  void send_presence(const PresenceState& state) {
    m_window->send_to_page_process(kPagePresenceMessage, page_idle_presence(state));
  }

  int page_idle() { return std::stoi(eval("String(hoonkIdleSeconds())")); }

  // Waits until the page reads an idle time for which `holds` is true; false on the deadline.
  bool page_reads(const std::function<bool(int)>& holds) {
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      if (holds(page_idle())) return true;
      run_for(100ms);
    }
    return false;
  }

  std::vector<std::uint8_t> m_document = brotli("<!doctype html><title>t</title><p>page</p>");
  std::vector<AssetEntry> m_entries{{"/index.html", m_document}};
  AssetTable m_table{m_entries};
  QuietHost m_host;
  std::unique_ptr<hoonk::testing::XvfbServer> m_xvfb;
  std::unique_ptr<WebWindow> m_window;
};

TEST_F(PageIdleTest, ThePageReadsTheXServersIdleTimeInItsOwnProcess) {
  open(std::string(X11IdleSource::kName));
  ASSERT_EQ(eval("typeof hoonkIdleSeconds"), "function");
  // Not a property a page script can replace or list.
  EXPECT_EQ(eval("hoonkIdleSeconds = null; typeof hoonkIdleSeconds"), "function");
  EXPECT_EQ(eval("Object.keys(window).includes('hoonkIdleSeconds')"), "false");

  ASSERT_TRUE(page_reads([](int idle) { return idle >= 1; }));
  ASSERT_TRUE(m_xvfb->xdotool({"key", "shift"}));
  EXPECT_EQ(page_idle(), 0);
}

TEST_F(PageIdleTest, PresenceSentToThePagesProcessAppliesToThePagesReading) {
  open(std::string(X11IdleSource::kName));
  ASSERT_TRUE(page_reads([](int idle) { return idle >= 1; }));

  send_presence({.enabled = true, .present = true, .ended_at = std::nullopt});
  EXPECT_TRUE(page_reads([](int idle) { return idle == 0; }));
  // Beside the held reading, the input idle time behind it: no input came, so it is not a focus second.
  EXPECT_GE(std::stoi(eval("hoonkIdleSeconds(), String(hoonkHeldInputIdle())")), 1);
  // Switched off by the user: the raw input idle time again, presence or not.
  send_presence({.enabled = false, .present = true, .ended_at = std::nullopt});
  EXPECT_TRUE(page_reads([](int idle) { return idle >= 1; }));
  EXPECT_EQ(eval("hoonkIdleSeconds(), String(hoonkHeldInputIdle())"), "-1") << "nothing holds the reading";
  // A presence that ended a moment ago counts from its end, below the raw idle time.
  auto raw = page_idle();
  send_presence({.enabled = true, .present = false, .ended_at = std::chrono::steady_clock::now()});
  EXPECT_TRUE(page_reads([&](int idle) { return idle < raw; }));
}

TEST_F(PageIdleTest, APageProcessStartedAfterAPresenceChangeHearsIt) {
  open(std::string(X11IdleSource::kName));
  send_presence({.enabled = true, .present = true, .ended_at = std::nullopt});
  ASSERT_TRUE(page_reads([](int idle) { return idle == 0; }));

  // A new web process, as after a crash, starts with the latest state.
  webkit_web_view_terminate_web_process(m_window->web_view());
  ASSERT_TRUE(run_until([&] { return eval("typeof hoonkIdleSeconds") == "function"; }));
  run_for(1500ms);
  EXPECT_EQ(page_idle(), 0);
}

TEST_F(PageIdleTest, APageWhoseIdleSourceIsNotX11KeepsTheBridge) {
  open("GNOME Mutter IdleMonitor");
  EXPECT_EQ(eval("typeof hoonkIdleSeconds"), "undefined");
}

TEST_F(PageIdleTest, AnXServerTheWebProcessCannotQueryLeavesThePageOnTheBridge) {
  open(std::string(X11IdleSource::kName), {"-extension", "MIT-SCREEN-SAVER"});
  EXPECT_EQ(eval("typeof hoonkIdleSeconds"), "undefined");
}

}  // namespace
}  // namespace hoonk::linux
