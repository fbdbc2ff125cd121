/*
 * Drives an App built by Builder on a fake platform and checks start-up, call routing and the
 * builder's refusals. The fixture builds and runs the app in its constructor, so an AppTest case
 * starts after run() has returned; it then reads what start-up left in m_log and m_setups, or
 * sends messages through call(). Routing is checked by the exact reply, since EchoService and the
 * one dispatcher command give known values. The last two tests build their own apps to reach
 * failures that the fixture does not expect.
 */
#include "shell/app.h"

#include <gtest/gtest.h>

#include "shell/builder.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::FakePlatform;

// A service that answers every operation with its own name, to see which calls get through.
class EchoService final : public Service {
 public:
  explicit EchoService(std::string name) : m_name(std::move(name)) {}
  std::string_view name() const override { return m_name; }
  void call(std::string_view operation, const json&, CallContext&, Responder responder) override {
    // The echo shows both which service was reached and how the command was split.
    responder.resolve(m_name + "|" + std::string(operation));
  }

 private:
  std::string m_name;
};

// The grant and the registered services overlap only in dialog. shell and store are registered
// without a grant, while menu and path are granted without a service, so the routing test can tell
// a missing grant from a missing service.
constexpr GrantEntry kGrant[] = {
    {"plugin:dialog|open", "main"},
    {"plugin:menu|new", "main"},
    {"plugin:path|resolve", "main"},
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    Context context;
    context.config.windows.push_back(WindowConfig{.label = "main", .url = "index.html", .visible = false});
    context.assets = &m_assets;
    context.grant = &m_grant;
    auto app = Builder()
                   .service(std::make_unique<EchoService>("shell"))
                   .service(std::make_unique<EchoService>("store"))
                   .service(std::make_unique<EchoService>("dialog"))
                   .setup([this](App&) -> Result<void> {
                     ++m_setups;
                     return {};
                   })
                   .invoke_handler([](CallContext&, const InvokeRequest& request, Responder& responder) {
                     if (request.cmd != "get_idle_time") return false;
                     responder.resolve(json(7));
                     return true;
                   })
                   .build(std::move(context), std::make_unique<FakePlatform>(m_log));
    EXPECT_TRUE(app);
    m_app = std::move(app).value();
    auto status = m_app->run();
    EXPECT_TRUE(status);
  }

  // Sends one message as if from a page and returns its reply. The window passed is main whatever
  // the source says, so a refusal for another window rests on source alone.
  Reply call(std::string_view message, InvokeSource source = {"main", "main", PageOrigin::Local}) {
    std::optional<Reply> reply;
    // The responder writes to a local, so the reply must come before handle_invoke() returns, as
    // it does with the services and the command used here.
    m_app->handle_invoke(*m_app->get_window("main"), source, message,
                         Responder([&](Reply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value()) << "every call is answered";
    return reply ? std::move(*reply) : Reply(Error{"no reply"});
  }

  std::vector<AssetEntry> m_no_assets;
  AssetTable m_assets{m_no_assets};
  Grant m_grant{kGrant};
  FakePlatform::Log m_log;
  int m_setups = 0;
  // Declared last, so it is destroyed first, while the table, grant and log it was given are still
  // alive.
  std::unique_ptr<App> m_app;
};

TEST_F(AppTest, CreatesConfiguredWindowsHiddenThenRunsSetupOnce) {
  EXPECT_EQ(m_log.created, std::vector<std::string>{"main"});
  EXPECT_FALSE(m_log.windows[0]->visible);
  EXPECT_EQ(m_setups, 1);
  EXPECT_NE(m_app->get_window("main"), nullptr);
  EXPECT_EQ(m_app->get_window("other"), nullptr);
}

TEST_F(AppTest, RoutesEveryCallToExactlyOneReply) {
  struct Case {
    std::string_view message;
    InvokeSource source;
    std::optional<json> value;
    std::string_view error;
  };
  const InvokeSource local{"main", "main", PageOrigin::Local};
  const InvokeSource remote{"main", "main", PageOrigin::Remote};
  const InvokeSource other_window{"second", "second", PageOrigin::Local};
  // The order of the checks shows in the texts: nosuch has neither grant nor service and is
  // refused as not allowed, while menu has a grant but no service and is reported as not found.
  // Names are case sensitive, so get_Idle_time and dialog|Open both fail.
  const Case cases[] = {
      {R"({"cmd":"get_idle_time","args":{}})", local, json(7), ""},
      {R"({"cmd":"get_Idle_time","args":{}})", local, std::nullopt, "Command get_Idle_time not found"},
      {R"({"cmd":"nope"})", local, std::nullopt, "Command nope not found"},
      {R"({"cmd":"plugin:dialog|open","args":{}})", local, json("dialog|open"), ""},
      {R"({"cmd":"plugin:dialog|Open","args":{}})", local, std::nullopt,
       "Command plugin:dialog|Open not allowed by ACL"},
      {R"({"cmd":"plugin:store|get","args":{}})", local, std::nullopt, "Command plugin:store|get not allowed by ACL"},
      {R"({"cmd":"plugin:path|join","args":{}})", local, std::nullopt, "Command plugin:path|join not allowed by ACL"},
      {R"({"cmd":"plugin:nosuch|x","args":{}})", local, std::nullopt, "Command plugin:nosuch|x not allowed by ACL"},
      {R"({"cmd":"plugin:menu|new","args":{}})", local, std::nullopt, "Command plugin:menu|new not found"},
      {R"({"cmd":"plugin:dialog|open","args":{}})", other_window, std::nullopt,
       "Command plugin:dialog|open not allowed by ACL"},
      {R"({"cmd":"plugin:dialog|open","args":{}})", remote, std::nullopt,
       "Command plugin:dialog|open not allowed by ACL"},
      {R"({"cmd":"get_idle_time","args":{}})", remote, std::nullopt, "Command get_idle_time not allowed by ACL"},
      {R"(not json)", local, std::nullopt, "invalid invoke message: not valid JSON"},
  };
  for (const auto& c : cases) {
    Reply reply = call(c.message, c.source);
    if (c.value) {
      ASSERT_TRUE(reply) << c.message << ": " << reply.error();
      EXPECT_EQ(reply.value(), *c.value) << c.message;
    } else {
      ASSERT_FALSE(reply) << c.message;
      EXPECT_EQ(reply.error(), c.error) << c.message;
    }
  }
}

TEST(Builder, RefusesTheSameStateOrServiceTwice) {
  FakePlatform::Log log;
  Context context;
  std::vector<AssetEntry> none;
  AssetTable assets(none);
  context.assets = &assets;
  // The values 1 and 2 differ but their type is the same, and that alone makes build() fail.
  auto twice = Builder().manage(std::make_shared<int>(1)).manage(std::make_shared<int>(2)).build(
      context, std::make_unique<FakePlatform>(log));
  EXPECT_FALSE(twice);
  auto services = Builder()
                      .service(std::make_unique<EchoService>("dialog"))
                      .service(std::make_unique<EchoService>("dialog"))
                      .build(context, std::make_unique<FakePlatform>(log));
  EXPECT_FALSE(services);
  // What failed to build leaves the platform with the caller: threads that post to its loop may still run.
  std::unique_ptr<Platform> platform = std::make_unique<FakePlatform>(log);
  // This context has no assets, so build() fails and platform must keep its pointer; with assets
  // set, the next build succeeds and takes it.
  ASSERT_FALSE(Builder().build(Context{}, std::move(platform))) << "no page to load";
  EXPECT_NE(platform, nullptr);
  ASSERT_TRUE(Builder().build(context, std::move(platform)));
  EXPECT_EQ(platform, nullptr);
}

TEST(App, SetupFailureStopsStartUp) {
  FakePlatform::Log log;
  Context context;
  std::vector<AssetEntry> none;
  AssetTable assets(none);
  context.assets = &assets;
  context.config.windows.push_back(WindowConfig{.label = "main"});
  auto app = Builder()
                 .setup([](App&) -> Result<void> { return make_error("tray failed"); })
                 .build(context, std::make_unique<FakePlatform>(log));
  ASSERT_TRUE(app);
  // The window is created first, then the setup step fails, so run() returns its error with "setup
  // failed: " in front and does not enter the event loop.
  auto status = app.value()->run();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "setup failed: tray failed");
}

}  // namespace
}  // namespace hoonk
