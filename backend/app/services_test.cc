// The page's calls as the assembled application answers them: the compiled-in grant in front of the
// registered services.
#include "app/services.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/grant_table.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::FakePlatform;

// Each test gets a newly built application over a fake platform; what the services do to that
// platform is read back from `m_log`.
class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() {
    Context context{app_config(), &m_assets, &page_grant()};
    // The page must count on nothing but this fixture, whatever development address the
    // configuration carries.
    context.config.dev_server_url.reset();
    Builder builder;
    add_services(builder);
    // Stands in for the application's own command handler with a single command; false means the
    // command is not its own.
    builder.invoke_handler([](CallContext& call, const InvokeRequest& request, Responder& responder) {
      if (request.cmd != "show_main_window") return false;
      call.window.show_restore_focus();
      responder.resolve(json(nullptr));
      return true;
    });
    auto app = builder.build(std::move(context), std::make_unique<FakePlatform>(m_log));
    EXPECT_TRUE(app);
    m_app = std::move(app).value();
    // With the fake platform run() comes back, and the main window that call() needs exists
    // afterwards.
    EXPECT_TRUE(m_app->run());
  }

  // The reply to a call, or "(pending)" when the service answers later (a dialog).
  Reply call(const std::string& cmd, json args = json::object(), InvokeSource source = kLocalMain) {
    // Shared with the responder, which may outlive this call: a late answer then still has
    // somewhere to go.
    auto reply = std::make_shared<std::optional<Reply>>();
    json message = {{"cmd", cmd}, {"args", std::move(args)}};
    // The window is the main one whatever `source` says, so a refusal for another window or origin
    // rests on `source` alone.
    m_app->handle_invoke(*m_app->get_window("main"), source, message.dump(),
                         Responder([reply](Reply r) { *reply = std::move(r); }));
    // The placeholder is a successful reply, so a call still waiting for its dialog counts as let
    // through.
    return reply->has_value() ? std::move(**reply) : Reply(json("(pending)"));
  }

  static inline const InvokeSource kLocalMain{"main", "main", PageOrigin::Local};
  std::vector<AssetEntry> m_none;
  AssetTable m_assets{m_none};
  FakePlatform::Log m_log;
  // Declared last and so destroyed first, while the asset table and the log it was built with
  // still exist.
  std::unique_ptr<App> m_app;
};

TEST_F(PageCallsTest, ServicesAreRegisteredInOrderAndEnableNothing) {
  EXPECT_EQ(
      m_app->service_names(),
      (std::vector<std::string>{"shell", "notification", "process", "autostart", "store", "dialog", "app",
                                "path", "window", "webview", "event", "menu", "tray", "resources"}));
  // Registering autostart with its launch argument must not by itself write a login item.
  EXPECT_TRUE(m_log.login_items.empty());
}

TEST_F(PageCallsTest, TheGrantAllowsAndRefusesAsCompiled) {
  struct Case {
    std::string cmd;
    InvokeSource source;
    std::string refused;  // empty: let through
  };
  const InvokeSource second_window{"second", "second", PageOrigin::Local};
  const InvokeSource remote{"main", "main", PageOrigin::Remote};
  // No image service is registered, yet plugin:image|new gets the ACL message: the grant is
  // checked before a service is looked up. Names match by exact case, so plugin:dialog|Open is
  // refused where plugin:dialog|open passes.
  const Case cases[] = {
      {"plugin:dialog|open", kLocalMain, ""},
      {"plugin:store|get", kLocalMain, "Command plugin:store|get not allowed by ACL"},
      {"plugin:window|show", kLocalMain, "Command plugin:window|show not allowed by ACL"},
      {"show_main_window", kLocalMain, ""},
      {"plugin:path|resolve", kLocalMain, ""},
      {"plugin:path|join", kLocalMain, "Command plugin:path|join not allowed by ACL"},
      {"plugin:dialog|Open", kLocalMain, "Command plugin:dialog|Open not allowed by ACL"},
      {"plugin:dialog|open", second_window, "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:dialog|open", remote, "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:app|version", remote, "Command plugin:app|version not allowed by ACL"},
      {"plugin:notification|notify", kLocalMain, "Command plugin:notification|notify not allowed by ACL"},
      {"plugin:process|exit", kLocalMain, "Command plugin:process|exit not allowed by ACL"},
      {"plugin:image|new", kLocalMain, "Command plugin:image|new not allowed by ACL"},
      {"plugin:window|set_focus", kLocalMain, "Command plugin:window|set_focus not allowed by ACL"},
      {"plugin:window|close", kLocalMain, "Command plugin:window|close not allowed by ACL"},
      {"plugin:autostart|enable", second_window, "Command plugin:autostart|enable not allowed by ACL"},
  };
  for (const auto& c : cases) {
    Reply reply = call(c.cmd, json::object(), c.source);
    if (c.refused.empty()) {
      EXPECT_TRUE(reply) << c.cmd << ": " << reply.error();
    } else {
      // Ends the test here if the call went through, since there would be no error to read below.
      ASSERT_FALSE(reply) << c.cmd << " from " << c.source.window_label;
      EXPECT_EQ(reply.error(), c.refused);
    }
  }
  // Nothing refused reached a service: no exit, one dialog (the allowed one), the window shown once.
  EXPECT_EQ(m_log.quit_status, -1);
  // Four cases name the dialog service; only the main window's local, lower-case one may open a
  // dialog.
  EXPECT_EQ(m_log.file_dialogs.size(), 1u);
  // These three calls come from one show_main_window; a plugin:window|show or set_focus that
  // slipped through would add to them.
  EXPECT_EQ(m_log.windows[0]->calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_EQ(call("plugin:app|version").value(), "0.1.0");
  EXPECT_EQ(call("plugin:app|name").value(), "Hoonk");
}

TEST_F(PageCallsTest, EveryGrantedOperationReachesAServiceThatKnowsIt) {
  for (const GrantEntry& entry : page_grant().entries()) {
    std::string cmd(entry.command);
    // Arguments are left empty, so a service may well complain about them; that still proves it
    // knows the command. Only a refusal by the grant or an unknown command fails the test.
    Reply reply = call(cmd);
    if (reply) continue;
    EXPECT_EQ(reply.error().find("not allowed by ACL"), std::string::npos) << cmd;
    EXPECT_EQ(reply.error().find("not found"), std::string::npos) << cmd << ": " << reply.error();
  }
}

}  // namespace
}  // namespace hoonk
