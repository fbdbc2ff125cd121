/*
 * Runs the page-facing services one operation at a time and compares their replies, including the
 * exact error texts, with what the page should receive. A fixture builds an app on a fake platform
 * whose log works both ways: tests write into it what the desktop should report and read from it
 * what the services asked the desktop to do. Operations that answer at once go through call();
 * those that wait for the desktop go through start(), after which the test fires the callback kept
 * in the log and only then reads the reply. The functions that check paths, addresses and dialog
 * options need no app and are tested directly from tables of cases.
 */
#include "shell/services/services.h"

#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/builder.h"
#include "shell/services/dialog_service.h"
#include "shell/services/path_service.h"
#include "shell/services/shell_service.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::FakePlatform;

// An app on the fake platform with one window `main`; services are called directly, as the app would once
// the grant has let the call through.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    Context context;
    context.config.identifier = "io.example.Hoonk";
    context.config.product_name = "Hoonk";
    context.config.package = {"Hoonk", "0.1.0", "you", "Back to work focus app", "Hoonk"};
    context.config.windows.push_back(WindowConfig{.label = "main", .visible = false});
    // The app gets a pointer, not a copy, so the table has to outlive it; the order of the members
    // below sees to that.
    context.assets = &m_assets;
    auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(m_log));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return from the enclosing function and
    // do not compile in a constructor.
    EXPECT_TRUE(app);
    m_app = std::move(app).value();
    // On the fake platform run() comes back instead of blocking in an event loop, so the test
    // bodies execute after it with the app still alive.
    EXPECT_TRUE(m_app->run());
  }

  // Uses at(), so a missing window throws and fails the test instead of reading past the end of
  // the list.
  testing::FakeWindow& window() { return *m_log.windows.at(0); }

  // Calls `operation` of `service` and gives the reply, which must have come by now.
  Reply call(Service& service, std::string_view operation, json args = json::object()) {
    auto reply = start(service, operation, std::move(args));
    EXPECT_TRUE(reply->has_value()) << "no reply yet to " << operation;
    return reply->has_value() ? std::move(**reply) : Reply(Error{"no reply"});
  }
  // Calls and gives the place where the reply will land, for operations that answer later.
  std::shared_ptr<std::optional<Reply>> start(Service& service, std::string_view operation, json args) {
    // The slot is shared by the caller and the responder's callback. An answer that comes long
    // after start() has returned therefore still lands in live memory, and the caller sees it
    // through the same pointer.
    auto reply = std::make_shared<std::optional<Reply>>();
    // The context and `args` live only until start() returns. A service that answers later has to
    // copy what it needs from them before its handler ends.
    CallContext context{*m_app, window(), m_source};
    service.call(operation, args, context, Responder([reply](Reply r) { *reply = std::move(r); }));
    return reply;
  }

  std::vector<AssetEntry> m_none;
  AssetTable m_assets{m_none};
  InvokeSource m_source{"main", "main", PageOrigin::Local};
  // Declared before m_app because members are destroyed in reverse order: the app and its
  // platform, which use the log and the asset table, go first. Moving m_app above either of them
  // would leave it with dangling references during teardown.
  FakePlatform::Log m_log;
  std::unique_ptr<App> m_app;
};

// The ASSERT leaves only this helper, not the calling test, so later checks still run. It is
// needed because value() may be read only from a successful reply. `what` tells the cases apart,
// since every failure is reported at a line in here.
void expect_value(const Reply& reply, const json& expected, const std::string& what) {
  ASSERT_TRUE(reply) << what << ": " << reply.error();
  EXPECT_EQ(reply.value(), expected) << what;
}
void expect_error(const Reply& reply, const std::string& expected, const std::string& what) {
  // gtest evaluates the streamed text only when the assertion fails, so value() is called here
  // just when the reply did succeed.
  ASSERT_FALSE(reply) << what << " gave " << reply.value().dump();
  EXPECT_EQ(reply.error(), expected) << what;
}

TEST_F(ServicesTest, AppReportsIdentityAndVersions) {
  auto app = make_app_service();
  EXPECT_EQ(app->name(), "app");
  expect_value(call(*app, "name"), "Hoonk", "name");
  expect_value(call(*app, "version"), "0.1.0", "version");
  expect_value(call(*app, "identifier"), "io.example.Hoonk", "identifier");
  expect_value(call(*app, "shell_version"), std::string(kShellVersion), "shell_version");
  expect_value(call(*app, "bundle_type"), nullptr, "bundle_type");
  // A known operation that is refused says "not supported" with a reason, while a name the service
  // has never heard of says "not found". The two checks here keep those answers apart.
  expect_error(
      call(*app, "register_listener"),
      "plugin:app|register_listener is not supported: this shell sends no application-level events to "
      "the page",
      "register_listener");
  expect_error(call(*app, "nope"), "Command plugin:app|nope not found", "unknown operation");
}

TEST_F(ServicesTest, ServicesWithoutMeaningHereNameTheOperationInTheirError) {
  struct Case {
    std::unique_ptr<Service> service;
    std::string operation;
    std::string error;
  };
  // A plain array, because each case owns its service through a unique_ptr: the elements are built
  // in place, whereas a std::vector filled from a braced list would have to copy them.
  Case cases[] = {
      {make_event_service(), "listen",
       "plugin:event|listen is not supported: this shell has no channel that carries events to the page"},
      {make_menu_service(), "popup",
       "plugin:menu|popup is not supported: the page cannot build native menus; the only native menu is the "
       "tray "
       "icon's"},
      {make_tray_service(), "set_tooltip",
       "plugin:tray|set_tooltip is not supported: the page cannot create or change tray icons; the tray icon "
       "belongs to the back end"},
      {make_store_service(), "get", "plugin:store|get is not supported: Hoonk keeps nothing between runs"},
      {make_notification_service(), "notify",
       "plugin:notification|notify is not supported: Hoonk sends no desktop notifications"},
      {make_process_service(), "restart",
       "plugin:process|restart is not supported: Hoonk does not restart itself"},
      {make_shell_service(), "execute",
       "plugin:shell|execute is not supported: Hoonk runs no other programs for the page"},
      {make_webview_service(), "internal_toggle_devtools",
       "plugin:webview|internal_toggle_devtools is not supported: the developer tools are turned off in "
       "release "
       "builds (a development build opens them from the page's context menu)"},
      {make_resources_service(), "close",
       "invalid args `rid` for command `plugin:resources|close`: expected a resource id"},
  };
  // Every case is called with an empty argument object. That is enough for the refusals, which
  // come before any argument is read, and it makes `close` fail on its missing `rid`.
  for (auto& c : cases) expect_error(call(*c.service, c.operation), c.error, std::string(c.service->name()));
  auto resources = make_resources_service();
  // With a well-formed id the answer moves on from "invalid args" to "no resource", and the number
  // is repeated in the text.
  expect_error(call(*resources, "close", {{"rid", 7}}), "there is no resource with id 7", "resources close");
}

TEST_F(ServicesTest, ProcessExitEndsTheLoopWithTheCode) {
  auto process = make_process_service();
  // The operation replies null before it ends the app, so both the reply and the quit status can
  // be checked straight after the call.
  expect_value(call(*process, "exit", {{"code", 3}}), nullptr, "exit");
  EXPECT_EQ(m_log.quit_status, 3);
  expect_error(call(*process, "exit", {{"code", "x"}}),
               "invalid args `code` for command `plugin:process|exit`: expected a whole number", "bad code");
}

TEST(ResolvePath, JoinsNormalisesAndStartsOverAtAnAbsoluteSegment) {
  struct Case {
    std::vector<std::string> segments;
    std::string expected;
  };
  // Segments are applied from left to right onto /base/dir. No segments give the base itself, and
  // empty ones change nothing. `../x` then `./y/` climbs to /base, enters x and y and loses the
  // trailing slash. `/abs` throws away the base and the `a` before it. Four steps up from a folder
  // two levels deep stop at the root.
  const Case cases[] = {
      {{}, "/base/dir"},
      {{"a", "b.mp3"}, "/base/dir/a/b.mp3"},
      {{"../x", "./y/"}, "/base/x/y"},
      {{"a", "/abs", "c"}, "/abs/c"},
      {{"", "a", ""}, "/base/dir/a"},
      {{"../../../.."}, "/"},
      {{"a//b/../c"}, "/base/dir/a/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_path("/base/dir", c.segments).string(), c.expected);
}

TEST_F(ServicesTest, PathResolveAgainstTheCurrentFolderOrANamedOne) {
  auto path = make_path_service();
  expect_value(call(*path, "resolve", {{"paths", {"/tmp", "a", "..", "b"}}}), "/tmp/b", "absolute");
  // The expected path is worked out from the test process's own current folder, so the result does
  // not depend on where the tests are started.
  expect_value(call(*path, "resolve", {{"paths", {"x"}}}), (std::filesystem::current_path() / "x").string(),
               "relative to the current folder");
  // The fake reports only the general configuration folder; the service adds the app's identifier
  // below it before it joins the page's segments.
  m_log.base_directories[BaseDirectory::AppConfig] = "/home/u/.config";
  expect_value(call(*path, "resolve", {{"directory", "appConfig"}, {"paths", {"settings.json"}}}),
               "/home/u/.config/io.example.Hoonk/settings.json", "app config");
  // No entry was put in the log for this folder, so the platform's own error comes through
  // unchanged. An unknown folder name, by contrast, is reported as a bad argument.
  expect_error(call(*path, "resolve", {{"directory", "resource"}}), "no such folder here",
               "platform failure");
  expect_error(call(*path, "resolve", {{"directory", "nowhere"}}),
               "invalid args `directory` for command `plugin:path|resolve`: unknown folder `nowhere`",
               "unknown");
  expect_error(call(*path, "resolve", {{"paths", "a"}}),
               "invalid args `paths` for command `plugin:path|resolve`: expected a list of paths",
               "not a list");
  // The list is checked element by element: a number inside it is refused with the same text as a
  // value that is no list at all.
  expect_error(call(*path, "resolve", {{"paths", {1}}}),
               "invalid args `paths` for command `plugin:path|resolve`: expected a list of paths",
               "not texts");
  expect_error(call(*path, "join", {{"paths", {"a"}}}), "Command plugin:path|join not found", "join");
}

TEST_F(ServicesTest, WindowQueriesReadTheWindowAndTheScreens) {
  auto service = make_window_service();
  // The fixture configures the window as hidden, so this makes `true` a value that must have been
  // read from the window. The size, position and title expected below come from defaults, as the
  // fixture sets none of them.
  window().visible = true;
  expect_value(call(*service, "is_visible"), true, "is_visible");
  expect_value(call(*service, "is_visible", {{"label", "main"}}), true, "is_visible by label");
  expect_error(call(*service, "is_visible", {{"label", "other"}}), "there is no window `other`",
               "other label");
  expect_value(call(*service, "inner_size"), json({{"width", 350}, {"height", 500}}), "inner_size");
  expect_value(call(*service, "outer_position"), json({{"x", 100}, {"y", 100}}), "outer_position");
  expect_value(call(*service, "title"), "Hoonk", "title");
  expect_value(call(*service, "theme"), "light", "theme");
  expect_value(call(*service, "is_resizable"), false, "is_resizable");
  expect_value(call(*service, "get_all_windows"), json({"main"}), "get_all_windows");

  // The window cannot be resized, so the toggle leaves it as it is.
  expect_value(call(*service, "internal_toggle_maximize"), nullptr, "toggle");
  expect_value(call(*service, "is_maximized"), false, "still not maximized");
  // Makes the window's fact query fail, to show that its error reaches the page as it is. It has
  // to be switched off again because `current_monitor` further down reads the same facts.
  window().fail_all = true;
  expect_error(call(*service, "is_visible"), "no answer", "failed query");
  window().fail_all = false;

  // Two screens side by side that meet at x = 1000. The primary one is second in the list, so
  // `primary_monitor` cannot pass by merely returning the first.
  MonitorInfo left{.name = "left", .position = {0, 0}, .size = {1000, 800}, .primary = false};
  MonitorInfo right{.name = "right", .position = {1000, 0}, .size = {1000, 800}, .primary = true};
  m_log.monitors = {left, right};
  // Boils a monitor reply down to something short to compare: the text of an error, the names in a
  // list, null for no monitor, or the name of a single one. Every branch returns json because a
  // lambda's deduced return type must be the same throughout.
  auto names = [&](std::string_view op, json args = json::object()) {
    Reply reply = call(*service, op, std::move(args));
    if (!reply) return json(reply.error());
    if (reply.value().is_array()) {
      json list = json::array();
      for (auto& m : reply.value()) list.push_back(m["name"]);
      return list;
    }
    return reply.value().is_null() ? json(nullptr) : reply.value()["name"];
  };
  EXPECT_EQ(names("available_monitors"), json({"left", "right"}));
  EXPECT_EQ(names("primary_monitor"), "right");
  EXPECT_EQ(names("current_monitor"), "left");  // the window's middle is at 285, 375
  // 1500 lies in the right screen's span from 1000 up to 2000. In the next check -5 lies left of
  // both screens, which gives null and not the nearest one.
  EXPECT_EQ(names("monitor_from_point", {{"x", 1500}, {"y", 10}}), "right");
  EXPECT_EQ(names("monitor_from_point", {{"x", -5}, {"y", 10}}), nullptr);
  EXPECT_EQ(names("monitor_from_point", {{"x", "a"}, {"y", 10}}),
            "invalid args `x` for command `plugin:window|monitor_from_point`: expected a number");
  m_log.cursor = {12, 34};
  expect_value(call(*service, "cursor_position"), json({{"x", 12}, {"y", 34}}), "cursor");
  expect_error(call(*service, "show"), "Command plugin:window|show not found", "show");

  // Compares the whole object to pin the key names the page relies on, `workArea` and
  // `scaleFactor` among them. The work area is all zeros and the scale 1.0 because `right` leaves
  // those fields at their defaults.
  auto monitor = call(*service, "primary_monitor").value();
  EXPECT_EQ(monitor,
            json({{"name", "right"},
                  {"position", {{"x", 1000}, {"y", 0}}},
                  {"size", {{"width", 1000}, {"height", 800}}},
                  {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 0}, {"height", 0}}}}},
                  {"scaleFactor", 1.0}}));
}

TEST_F(ServicesTest, WebviewsAreTheWindowsContent) {
  auto service = make_webview_service();
  // json::array makes it explicit that a single web view still comes as a list holding one object.
  expect_value(call(*service, "get_all_webviews"),
               json::array({{{"label", "main"}, {"windowLabel", "main"}}}), "get_all_webviews");
  // The position is relative to the window, so it stays 0, 0 although the window itself is at 100,
  // 100. The size is the window's inner size.
  expect_value(call(*service, "webview_position"), json({{"x", 0}, {"y", 0}}), "position");
  expect_value(call(*service, "webview_size"), json({{"width", 350}, {"height", 500}}), "size");
}

TEST(CheckOpenableAddress, WebAndMailAddressesOnly) {
  struct Case {
    std::string_view address;
    std::string_view error;  // empty: opened
  };
  const Case cases[] = {
      {"https://example.org/a?b#c", ""},
      {"http://localhost:8080", ""},
      {"HTTPS://EXAMPLE.ORG", ""},
      {"https://user@example.org/", ""},
      {"mailto:someone@example.org?subject=Hi", ""},
      {"file:///etc/passwd", "only http, https and mailto addresses are opened, not `file:///etc/passwd`"},
      {"/usr/bin/xterm", "only http, https and mailto addresses are opened, not `/usr/bin/xterm`"},
      {"javascript:alert(1)", "only http, https and mailto addresses are opened, not `javascript:alert(1)`"},
      {"smb://host/share", "only http, https and mailto addresses are opened, not `smb://host/share`"},
      {"--help", "only http, https and mailto addresses are opened, not `--help`"},
      {"https:example.org", "`https:example.org` is not a valid https address"},
      {"https://", "`https://` names no host"},
      {"https:///etc/passwd", "`https:///etc/passwd` names no host"},
      {"https://user@/x", "`https://user@/x` names no host"},
      {"mailto:", "`mailto:` names no recipient"},
      {"mailto:a@example.org?to=b@example.org&cc=c@example.org&bcc=d@example.org&subject=Hi&body=Back%20soon",
       ""},
      {"mailto:?to=a@example.org", ""},
      {"mailto:a@example.org?Subject=Hi&BODY=x&&", ""},
      {"mailto:a@example.org?attach=/home/me/.ssh/id_rsa",
       "`mailto:a@example.org?attach=/home/me/.ssh/id_rsa` sets `attach`: a mailto address may set only to, "
       "cc, "
       "bcc, subject and body"},
      {"mailto:a@example.org?subject=Hi&ATTACHMENT=~/x",
       "`mailto:a@example.org?subject=Hi&ATTACHMENT=~/x` sets `attachment`: a mailto address may set only "
       "to, "
       "cc, bcc, subject and body"},
      {"mailto:a@example.org?%61ttach=/etc/shadow",
       "`mailto:a@example.org?%61ttach=/etc/shadow` sets `attach`: a mailto address may set only to, cc, "
       "bcc, "
       "subject and body"},
      {"mailto:a@example.org?in-reply-to=x",
       "`mailto:a@example.org?in-reply-to=x` sets `in-reply-to`: a mailto "
       "address may set only to, cc, bcc, subject and body"},
      {"mailto:a@example.org?subject", ""},
      {"https://example.org/a b",
       "`https://example.org/a b` is not a valid address (spaces or control characters)"},
      {"https://example.org/\n",
       "`https://example.org/\n` is not a valid address (spaces or control characters)"},
      {"", "the address is empty"},
  };
  for (const auto& c : cases) {
    auto result = check_openable_address(c.address);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.address << ": " << result.error();
    } else {
      // Ends the test at the first address that is wrongly accepted, because a success holds no
      // error to compare.
      ASSERT_FALSE(result) << c.address;
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST_F(ServicesTest, ShellOpenHandsCheckedAddressesToTheDesktop) {
  auto shell = make_shell_service();
  // The fake only records the address and the callback. The reply stays empty until the test plays
  // the desktop by calling `second`: an empty result means opened, an error means the handler
  // failed.
  auto reply = start(*shell, "open", {{"path", "https://example.org"}});
  ASSERT_EQ(m_log.opened_addresses.size(), 1u);
  EXPECT_EQ(m_log.opened_addresses[0].first, "https://example.org");
  EXPECT_FALSE(reply->has_value()) << "answers once the desktop has";
  m_log.opened_addresses[0].second({});
  expect_value(**reply, nullptr, "opened");

  auto failing = start(*shell, "open", {{"path", "mailto:a@b.c"}});
  m_log.opened_addresses[1].second(make_error("no mail program"));
  expect_error(**failing, "no mail program", "handler failure");

  // Refusals by the address check carry the command as a prefix, while the desktop's own error
  // above comes through bare. They are answered at once, which is why call() can be used here.
  expect_error(
      call(*shell, "open", {{"path", "file:///etc/passwd"}}),
      "plugin:shell|open: only http, https and mailto addresses are opened, not `file:///etc/passwd`",
      "file");
  expect_error(call(*shell, "open", {{"path", "https://example.org"}, {"with", "firefox"}}),
               "plugin:shell|open is not supported: addresses open only with the desktop's default handler",
               "with");
  expect_error(call(*shell, "open"), "invalid args `path` for command `plugin:shell|open`: missing",
               "no path");
  // Still the two entries from the successful hand-overs: neither the file address, the `with`
  // request nor the missing path added one.
  EXPECT_EQ(m_log.opened_addresses.size(), 2u) << "refused addresses never reach the desktop";
}

TEST_F(ServicesTest, AutostartTurnsLaunchAtLoginOnAndOffWithItsArguments) {
  auto autostart = make_autostart_service({"--minimized"});
  EXPECT_TRUE(m_log.login_items.empty()) << "registering the service enables nothing";
  expect_value(call(*autostart, "is_enabled"), false, "initially");
  expect_value(call(*autostart, "enable"), nullptr, "enable");
  // Checked before the lookup below, because `[]` on a map would quietly create an empty entry.
  // Login items are filed under the app's identifier.
  ASSERT_EQ(m_log.login_items.count("io.example.Hoonk"), 1u);
  // Refers into the log's map, so it is read before `disable`, which may remove the entry.
  const LoginItem& item = m_log.login_items["io.example.Hoonk"];
  EXPECT_EQ(item.args, std::vector<std::string>{"--minimized"});
  EXPECT_EQ(item.name, "Hoonk");
  EXPECT_EQ(item.comment, "Back to work focus app");
  expect_value(call(*autostart, "is_enabled"), true, "after enable");
  expect_value(call(*autostart, "disable"), nullptr, "disable");
  expect_value(call(*autostart, "is_enabled"), false, "after disable");
  // The text set here becomes the error of the next attempt, and it must reach the page unchanged.
  m_log.fail_login_items = "read-only folder";
  expect_error(call(*autostart, "enable"), "read-only folder", "failure");
}

TEST_F(ServicesTest, DialogOpenPassesThePagesOptionsAndRepliesNullOnePathOrAList) {
  auto dialog = make_dialog_service();
  const json page_options = {
      {"options",
       {{"multiple", false}, {"filters", {{{"name", "Audio"}, {"extensions", {"mp3", "wav", "m4a"}}}}}}}};
  // Three dialogs are open at the same time and none has been answered. The log keeps them in the
  // order they were started, so index 0 is `cancelled`, 1 is `one` and 2 is `several`.
  auto cancelled = start(*dialog, "open", page_options);
  auto one = start(*dialog, "open", page_options);
  auto several = start(*dialog, "open", {{"options", {{"multiple", true}}}});
  ASSERT_EQ(m_log.file_dialogs.size(), 3u);
  // Points into the log's list and is used only before the save dialog below adds another entry.
  const FileDialogOptions& o = m_log.file_dialogs[0].options;
  EXPECT_EQ(m_log.file_dialogs[0].parent, &window());
  EXPECT_EQ(o.mode, FileDialogOptions::Mode::Open);
  EXPECT_FALSE(o.multiple);
  EXPECT_FALSE(o.directory);
  EXPECT_FALSE(o.title);
  ASSERT_EQ(o.filters.size(), 1u);
  EXPECT_EQ(o.filters[0].name, "Audio");
  EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{"mp3", "wav", "m4a"}));
  EXPECT_FALSE(cancelled->has_value());

  // An empty list stands for a cancelled dialog and becomes null; a single choice arrives as a
  // plain string and two choices as a list.
  m_log.file_dialogs[0].done(std::vector<std::string>{});
  m_log.file_dialogs[1].done(std::vector<std::string>{"/music/ding.wav"});
  m_log.file_dialogs[2].done(std::vector<std::string>{"/a.mp3", "/b.mp3"});
  expect_value(**cancelled, nullptr, "cancelled");
  expect_value(**one, "/music/ding.wav", "one file");
  expect_value(**several, json({"/a.mp3", "/b.mp3"}), "several files");

  // `multiple` is sent on purpose: saving has to override it, since there is just one file to
  // write.
  auto failed = start(*dialog, "save", {{"options", {{"defaultPath", "/tmp/x.txt"}, {"multiple", true}}}});
  EXPECT_EQ(m_log.file_dialogs[3].options.mode, FileDialogOptions::Mode::Save);
  EXPECT_FALSE(m_log.file_dialogs[3].options.multiple) << "save chooses one file";
  EXPECT_EQ(m_log.file_dialogs[3].options.default_path, "/tmp/x.txt");
  m_log.file_dialogs[3].done(make_error("no display"));
  expect_error(**failed, "no display", "failure");
}

TEST(ParseFileDialogOptions, ReadsWhatItKnowsAndRefusesWrongTypes) {
  const auto open = FileDialogOptions::Mode::Open;
  auto all = parse_file_dialog_options(
      {{"options",
        {{"multiple", true},
         {"directory", true},
         {"title", "Pick"},
         {"defaultPath", "/home"},
         {"recursive", true},
         {"filters", {{{"name", "Images"}, {"extensions", {".png", "JPG"}}}, {{"extensions", {"*"}}}}}}}},
      open, "plugin:dialog|open");
  // The unknown key `recursive` does not make parsing fail. A leading dot is removed, so `.png`
  // becomes `png`, while the case of `JPG` is kept. A filter without a name gets an empty one.
  ASSERT_TRUE(all) << all.error();
  EXPECT_TRUE(all.value().multiple);
  EXPECT_TRUE(all.value().directory);
  EXPECT_EQ(all.value().title, "Pick");
  EXPECT_EQ(all.value().default_path, "/home");
  ASSERT_EQ(all.value().filters.size(), 2u);
  EXPECT_EQ(all.value().filters[0].extensions, (std::vector<std::string>{"png", "JPG"}));
  EXPECT_EQ(all.value().filters[1].name, "");
  // Leaving `options` out and sending null are both accepted, as every option may be absent.
  EXPECT_TRUE(parse_file_dialog_options(json::object(), open, "x"));
  EXPECT_TRUE(parse_file_dialog_options({{"options", nullptr}}, open, "x"));

  // The number of braces matters. The JSON library turns a braced list of key and value pairs into
  // an object, so `{{"name", "x"}}` is an object and fails as "expected a list", while one more
  // pair of braces makes it a list holding that object, which then lacks its extensions. The empty
  // list is spelled json::array() because empty braces would not produce one.
  const std::pair<json, std::string> bad[] = {
      {{{"options", "yes"}}, "invalid args `options` for command `c`: expected an object"},
      {{{"options", {{"multiple", "true"}}}},
       "invalid args `multiple` for command `c`: expected true or false"},
      {{{"options", {{"title", 3}}}}, "invalid args `title` for command `c`: expected a string"},
      {{{"options", {{"filters", {{"name", "x"}}}}}},
       "invalid args `options.filters` for command `c`: expected a list"},
      {{{"options", {{"filters", {1}}}}}, "invalid args `options.filters` for command `c`: expected objects"},
      {{{"options", {{"filters", {{{"name", "x"}}}}}}},
       "invalid args `options.filters` for command `c`: each filter needs a list of extensions"},
      {{{"options", {{"filters", {{{"extensions", json::array()}}}}}}},
       "invalid args `options.filters` for command `c`: a filter needs an extension"},
      {{{"options", {{"filters", {{{"extensions", {"."}}}}}}}},
       "invalid args `options.filters` for command `c`: `.` is not a file extension"},
      {{{"options", {{"filters", {{{"extensions", {"a/b"}}}}}}}},
       "invalid args `options.filters` for command `c`: `a/b` is not a file extension"},
  };
  for (const auto& [args, error] : bad) {
    auto parsed = parse_file_dialog_options(args, open, "c");
    ASSERT_FALSE(parsed) << args.dump();
    EXPECT_EQ(parsed.error(), error);
  }
}

TEST_F(ServicesTest, MessageAskAndConfirmAnswerNullOrTheChoice) {
  auto dialog = make_dialog_service();
  // The buttons follow from the operation, not from an argument. The label for the accepting
  // button may come as `okButtonLabel` or `yesButtonLabel`, both of which end up in ok_label, and
  // the kind may be sent as `kind` or as `type`.
  auto message =
      start(*dialog, "message", {{"message", "Hi"}, {"kind", "warning"}, {"okButtonLabel", "Fine"}});
  auto ask = start(*dialog, "ask", {{"message", "Sure?"}, {"title", "Q"}, {"yesButtonLabel", "Do it"}});
  auto confirm =
      start(*dialog, "confirm", {{"message", "Go?"}, {"type", "error"}, {"cancelButtonLabel", "Stop"}});
  ASSERT_EQ(m_log.message_dialogs.size(), 3u);
  const auto& m = m_log.message_dialogs;
  EXPECT_EQ(m[0].options.buttons, MessageDialogOptions::Buttons::Ok);
  EXPECT_EQ(m[0].options.kind, MessageDialogOptions::Kind::Warning);
  EXPECT_EQ(m[0].options.ok_label, "Fine");
  EXPECT_EQ(m[1].options.buttons, MessageDialogOptions::Buttons::YesNo);
  EXPECT_EQ(m[1].options.title, "Q");
  EXPECT_EQ(m[1].options.ok_label, "Do it");
  EXPECT_EQ(m[2].options.buttons, MessageDialogOptions::Buttons::OkCancel);
  EXPECT_EQ(m[2].options.kind, MessageDialogOptions::Kind::Error);
  EXPECT_EQ(m[2].options.cancel_label, "Stop");
  // `message` replies null even though its dialog reported true; `ask` and `confirm` pass the
  // choice on as it is.
  m[0].done(true);
  m[1].done(true);
  m[2].done(false);
  expect_value(**message, nullptr, "message");
  expect_value(**ask, true, "ask");
  expect_value(**confirm, false, "confirm");

  expect_error(call(*dialog, "ask"), "invalid args `message` for command `plugin:dialog|ask`: missing",
               "no message");
  // An unknown kind is refused and not replaced by a default. The reply comes at once, without any
  // dialog being answered.
  expect_error(call(*dialog, "message", {{"message", "x"}, {"kind", "loud"}}),
               "invalid args `kind` for command `plugin:dialog|message`: expected info, warning or error",
               "kind");
}

}  // namespace
}  // namespace hoonk
