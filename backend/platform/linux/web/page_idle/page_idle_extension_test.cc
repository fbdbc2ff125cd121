// The page idle extension in a real web view on a real X server: what the page reads, the presence the
// window publishes, and when the page is left to the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "base/console.h"
#include "platform/linux/idle/x11_idle_source.h"
#include "platform/linux/web/web_window.h"
#include "testing/brotli_compress.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;

using hoonk::testing::brotli;

class QuietHost final : public WindowHost {
 public:
  void on_window_event(Window&, WindowEvent&) override {}
  void on_invoke(Window&, const InvokeSource&, std::string_view, Responder) override {}
};

// Runs the GTK loop until `done` holds or the deadline passes; false on the deadline.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = 20s) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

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

    PageContent content{&m_table, std::nullopt, std::move(idle_source)};
    WindowConfig config{.label = "main", .url = "index.html", .title = "t", .visible = false};
    // The test runs from the build folder's root, beside the web-extensions folder the app's build makes.
    auto window = WebWindow::create(config, content, m_host, std::make_shared<StdConsole>(),
                                    std::filesystem::read_symlink("/proc/self/exe"));
    ASSERT_TRUE(window) << window.error();
    m_window = std::move(window).value();
    bool loaded = false;
    g_signal_connect(m_window->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                       if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                     }),
                     &loaded);
    ASSERT_TRUE(run_until([&] { return loaded; }));
  }

  // The page's answer to `script`, as text.
  std::string eval(const std::string& script) {
    struct Call {
      bool done = false;
      std::string text;
    } call;
    webkit_web_view_evaluate_javascript(
        m_window->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer p) {
          auto* call = static_cast<Call*>(p);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (value) {
            gchar* text = jsc_value_to_string(value);
            call->text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            call->text = std::string("error: ") + error->message;
            g_error_free(error);
          }
          call->done = true;
        },
        &call);
    EXPECT_TRUE(run_until([&] { return call.done; }));
    return call.text;
  }

  int page_idle() { return std::stoi(eval("String(hoonkIdleSeconds())")); }

  // Waits until the page reads an idle time for which `holds` is true; false on the deadline.
  bool page_reads(const std::function<bool(int)>& holds) {
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      if (holds(page_idle())) return true;
      run_until([] { return false; }, 100ms);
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

TEST_F(PageIdleTest, PublishedPresenceAppliesToThePagesReading) {
  open(std::string(X11IdleSource::kName));
  ASSERT_TRUE(page_reads([](int idle) { return idle >= 1; }));

  m_window->publish_presence({.enabled = true, .present = true, .ended_at = std::nullopt});
  EXPECT_TRUE(page_reads([](int idle) { return idle == 0; }));
  // Switched off by the user: the raw input idle time again, presence or not.
  m_window->publish_presence({.enabled = false, .present = true, .ended_at = std::nullopt});
  EXPECT_TRUE(page_reads([](int idle) { return idle >= 1; }));
  // A presence that ended a moment ago counts from its end, below the raw idle time.
  auto raw = page_idle();
  m_window->publish_presence(
      {.enabled = true, .present = false, .ended_at = std::chrono::steady_clock::now()});
  EXPECT_TRUE(page_reads([&](int idle) { return idle < raw; }));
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
