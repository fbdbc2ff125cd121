// The back end's messages to the page in a real web view: what the app's page hears, and who hears nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/console.h"
#include "platform/linux/web/embedded_scripts.h"
#include "platform/linux/web/web_view_test_support.h"
#include "platform/linux/web/web_window.h"
#include "testing/brotli_compress.h"
#include "testing/test_servers.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using hoonk::testing::brotli;

// Each document records what reaches it the way ui/src/lib/invoke.ts listens.
constexpr char kRecorder[] =
    "<script>window.heard = [];"
    "addEventListener('hoonk:backend', (e) => heard.push(e.detail));</script>";

class PageMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = hoonk::testing::XvfbServer::start();
    ASSERT_TRUE(xvfb) << xvfb.error();
    m_xvfb = std::move(xvfb).value();
    setenv("DISPLAY", m_xvfb->display().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    PageContent content{&m_table, std::nullopt, {}};
    WindowConfig config{.label = "main", .url = "index.html", .title = "t", .visible = false};
    auto window = WebWindow::create(config, content, m_host, std::make_shared<StdConsole>(), {});
    ASSERT_TRUE(window) << window.error();
    m_window = std::move(window).value();
    ASSERT_TRUE(testing::wait_for_load(m_window->web_view()));
    ASSERT_TRUE(testing::run_until([&] { return eval("String(frames[0]?.heard?.length)") == "0"; }, 10s))
        << "the frame did not load: " << eval("document.body.innerHTML");
  }

  std::string eval(const std::string& script) { return testing::eval(m_window->web_view(), script); }

  // What the top document (or the frame, with "frames[0].heard") has heard, once `count` messages are in.
  std::string heard(const std::string& list = "heard", std::size_t count = 1) {
    testing::run_until([&] { return eval(list + ".length") == std::to_string(count); }, 5s);
    return eval("JSON.stringify(" + list + ")");
  }

  std::vector<std::uint8_t> m_page = brotli(std::string("<!doctype html><title>t</title>") + kRecorder +
                                            "<iframe src=\"frame.html\"></iframe>");
  std::vector<std::uint8_t> m_frame = brotli(std::string("<!doctype html><title>f</title>") + kRecorder);
  // Sorted by path, as the table wants.
  std::vector<AssetEntry> m_entries{{"/frame.html", m_frame}, {"/index.html", m_page}};
  AssetTable m_table{m_entries};
  testing::QuietHost m_host;
  std::unique_ptr<hoonk::testing::XvfbServer> m_xvfb;
  std::unique_ptr<WebWindow> m_window;
};

TEST_F(PageMessageTest, TheAppsPageHearsTheMessageAsSent) {
  m_window->send_to_page("tray-menu", {{"id", "pause-30m"}, {"list", {1, 2.5, nullptr}}, {"text", "café ✓"}});
  EXPECT_EQ(heard(),
            R"([{"name":"tray-menu","payload":{"id":"pause-30m","list":[1,2.5,null],"text":"café ✓"}}])");

  // Messages come in the order sent; a payload need not be an object.
  m_window->send_to_page("a", 1);
  m_window->send_to_page("b", nullptr);
  EXPECT_EQ(heard("heard", 3), R"([{"name":"tray-menu","payload":{"id":"pause-30m","list":[1,2.5,null],)"
                               R"("text":"café ✓"}},{"name":"a","payload":1},{"name":"b","payload":null}])");
}

TEST_F(PageMessageTest, OnlyTheTopFrameHearsIt) {
  m_window->send_to_page("presence", {{"present", true}});
  ASSERT_EQ(heard(), R"([{"name":"presence","payload":{"present":true}}])");
  testing::run_for(300ms);
  EXPECT_EQ(eval("JSON.stringify(frames[0].heard)"), "[]");
}

TEST_F(PageMessageTest, AMessageWithoutANameIsDropped) {
  m_window->send_to_page("", {{"dropped", true}});
  m_window->send_to_page("after", true);
  EXPECT_EQ(heard(), R"([{"name":"after","payload":true}])");
}

// The window sends only while its view shows the app's origin, and its navigation policy lets no other origin
// in; the script checks again in the page it finally runs in, for a page that came in between. Run here as
// the window runs it, with another origin given as the app's.
TEST_F(PageMessageTest, TheScriptDeliversNothingToAPageOfAnotherOrigin) {
  auto deliver = [&](const char* origin) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "origin", "s", origin);
    g_variant_dict_insert(&arguments, "name", "s", "presence");
    g_variant_dict_insert(&arguments, "payload", "s", "{}");
    struct Call {
      bool done = false;
      std::string answer;
    } call;
    webkit_web_view_call_async_javascript_function(
        m_window->web_view(), kDeliverToPageScript, -1, g_variant_dict_end(&arguments), nullptr, nullptr,
        nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer p) {
          auto* call = static_cast<Call*>(p);
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          call->answer = value ? (jsc_value_to_boolean(value) ? "delivered" : "refused") : "failed";
          if (value) g_object_unref(value);
          call->done = true;
        },
        &call);
    testing::run_until([&] { return call.done; }, 5s);
    return call.answer;
  };
  for (const char* other : {"http://127.0.0.1:9", "hoonk://localhos", "hoonk://localhost.evil"})
    EXPECT_EQ(deliver(other), "refused") << other;
  EXPECT_EQ(eval("JSON.stringify(heard)"), "[]");
  // The same script with the app's own origin does deliver.
  EXPECT_EQ(deliver("hoonk://localhost"), "delivered");
  EXPECT_EQ(heard(), R"([{"name":"presence","payload":{}}])");
}

}  // namespace
}  // namespace hoonk::linux
