/*
 * Drives the tray from both ends on a fake platform that logs what it is asked to do. Page
 * messages go in through run_tray_command, menu choices and clicks through the tray's host or
 * straight into the click handler; the tests then read the log, the window and the console.
 * TrayTest gives each test a running application with its tray, while tests that need another
 * configuration, or no tray, set up their own. In the test of the looks the cases run in sequence
 * against one tray, so their order matters.
 */
#include "app/tray.h"

#include <gtest/gtest.h>

#include <tuple>

#include "config/app_config.h"
#include "shell/builder.h"
#include "testing/capturing_console.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::CapturingConsole;
using testing::FakePlatform;
using Lines = std::vector<std::string>;

// Press and release of one physical click, which the handler sees as two events.
const TrayIconEvent kLeftDown{
    .kind = TrayIconEvent::Kind::Click, .button = MouseButton::Left, .button_state = MouseButtonState::Down};
const TrayIconEvent kLeftUp{
    .kind = TrayIconEvent::Kind::Click, .button = MouseButton::Left, .button_state = MouseButtonState::Up};

// The real configuration on the fake platform: the window `main` (hidden) and the tray built by build_tray.
class TrayTest : public ::testing::Test {
 protected:
  // The checks are EXPECT because the fatal ASSERT macros cannot be used in a constructor.
  TrayTest() {
    Context context{app_config(), &m_assets, nullptr};
    context.config.dev_server_url.reset();
    auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(m_log));
    EXPECT_TRUE(app);
    m_app = std::move(app).value();
    EXPECT_TRUE(m_app->run());
    auto tray = build_tray(*m_app, m_console);
    EXPECT_TRUE(tray) << tray.error();
    m_tray = tray.value();
  }

  testing::FakeWindow& window() { return *m_log.windows.at(0); }
  // Events go in through the host, the way to the handlers that build_tray attached; at() throws
  // if no tray was made.
  TrayHost& host() { return *m_log.trays.at(0)->host; }

  // The order of these members matters: m_assets is made from m_none, and since destruction runs
  // backwards, m_app goes before the log and the assets it was built with.
  std::vector<AssetEntry> m_none;
  AssetTable m_assets{m_none};
  FakePlatform::Log m_log;
  std::unique_ptr<App> m_app;
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
  TrayIcon* m_tray = nullptr;
};

TEST_F(TrayTest, BuildsShowThePauseItemsAndQuitWithTheDefaultWindowIcon) {
  ASSERT_EQ(m_log.trays.size(), 1u);
  const TrayIconSpec& spec = m_log.trays[0]->spec;
  std::vector<std::tuple<std::string, std::string, bool>> items;
  for (const MenuItem& item : spec.menu.items()) {
    items.emplace_back(item.separator ? "---" : item.id, item.label, item.enabled);
    EXPECT_FALSE(item.accelerator) << item.id;
  }
  EXPECT_EQ(items, (std::vector<std::tuple<std::string, std::string, bool>>{
                       {"show", "Show", true},
                       {"---", "", false},
                       {"pause-30m", "Pause for 30 minutes", true},
                       {"pause-1h", "Pause for 1 hour", true},
                       {"pause-tomorrow", "Pause until tomorrow", true},
                       {"resume", "Resume", false},
                       {"---", "", false},
                       {"quit", "Quit", true}}));
  Icon icon = app_config().default_icon;
  EXPECT_EQ(spec.icon.width, 32);
  EXPECT_EQ(spec.icon.height, 32);
  // The form with four iterators also compares the lengths, so an icon cut short would not pass.
  EXPECT_TRUE(std::equal(spec.icon.rgba.begin(), spec.icon.rgba.end(), icon.rgba.begin(), icon.rgba.end()));
  // Trays at scale 2 or on big panels ask for more than 32 px: they get the icon drawn at their size.
  std::vector<int> sizes;
  for (const Icon& sized : spec.icon_sizes) sizes.push_back(sized.width);
  EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 44, 48, 64}));
  EXPECT_EQ(spec.paused_sizes.size(), sizes.size()) << "a paused picture at every size";
  EXPECT_EQ(spec.quiet_sizes.size(), sizes.size()) << "a quiet picture at every size";
  EXPECT_EQ(m_app->get_tray_icon(m_tray->id()), m_tray);
  EXPECT_TRUE(window().calls.empty()) << "building the tray does not touch the window";
  EXPECT_TRUE(m_console->lines().empty());
}

// The pause items are the page's to act on: each reaches its page as `tray-menu` {id}, and nothing else
// happens.
TEST_F(TrayTest, PauseItemsAreSentToThePage) {
  for (const char* id : {"pause-30m", "pause-1h", "pause-tomorrow", "resume"})
    host().on_tray_menu_event(MenuEvent{id});
  // The whole list is compared, so an extra message or another order fails too, not just a missing
  // one.
  std::vector<std::pair<std::string, json>> expected;
  for (const char* id : {"pause-30m", "pause-1h", "pause-tomorrow", "resume"})
    expected.emplace_back("tray-menu", json{{"id", id}});
  EXPECT_EQ(window().sent_to_page, expected);
  EXPECT_TRUE(window().calls.empty()) << "the window is neither shown nor hidden";
  // The log holds -1 until the application is asked to exit; the menu's Quit makes it 0.
  EXPECT_EQ(m_log.quit_status, -1);
  EXPECT_TRUE(m_console->lines().empty());
}

// The page's state decides the picture, the call for attention, the tooltip and Resume; the pause items stay
// choosable while paused (a new choice replaces the pause). Only real changes reach the platform.
TEST_F(TrayTest, SetStateDecidesTheLookTheTooltipAndResume) {
  TrayState tray_state([] { return std::int64_t{1797415200000}; });  // Wednesday 16 December 2026, 10:00 UTC
  // The tooltips word instants in local time, so the zone is fixed for the whole process before
  // the first message. 1797431400000 lies 4.5 hours after the clock above, hence 14:30;
  // 1797498000000 lies 23 hours after it, hence Thursday 09:00.
  setenv("TZ", "UTC", 1);
  tzset();
  tray_state.attach(*m_tray);
  // attach asks for the pause items on and Resume off, which is how build_tray made them, so no
  // change is logged.
  EXPECT_TRUE(m_log.trays[0]->enabled_changes.empty()) << "not paused is how the menu starts";
  using Look = std::pair<TrayLook, TrayAttention>;
  // Each row states what changes against the row before it: the second pause expects no change
  // because Resume is on already, and the call expects resume off because a pause came before.
  struct Case {
    json args;
    const char* tooltip;
    Look look;
    std::vector<std::string> changes;
  };
  const Case cases[] = {
      {{{"state", "paused"}, {"threshold", 180}, {"until", 1797431400000}}, "Paused until 14:30",
       {TrayLook::Paused, TrayAttention::No}, {"resume on"}},
      {{{"state", "paused"}, {"threshold", 180}, {"until", nullptr}}, "Paused", {TrayLook::Paused, TrayAttention::No},
       {}},
      {{{"state", "quiet"}, {"threshold", 180}, {"reason", {{"kind", "call"}, {"appId", "zoom"}, {"appName", "Zoom"}}}},
       "Quiet: in a call (Zoom)", {TrayLook::Quiet, TrayAttention::No}, {"resume off"}},
      {{{"state", "quiet"}, {"threshold", 180}, {"reason", {{"kind", "outside-hours"}, {"until", 1797498000000}}}},
       "Quiet: outside working hours until Thu 09:00", {TrayLook::Quiet, TrayAttention::No}, {}},
      {{{"state", "quiet"}, {"threshold", 180}, {"reason", {{"kind", "repeat-limit"}, {"count", 3}}}},
       "Quiet: stopped after 3 alarms", {TrayLook::Quiet, TrayAttention::No}, {}},
      {{{"state", "sounding"}, {"threshold", 180}, {"alarm", 2}, {"limit", 5}}, "Alarm 2 of 5",
       {TrayLook::Normal, TrayAttention::Yes}, {}},
      {{{"state", "watching"}, {"threshold", 180}, {"repeat", true}}, "Watching", {TrayLook::Normal, TrayAttention::No},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    m_log.trays[0]->enabled_changes.clear();
    auto reply = run_tray_command("set_state", c.args, tray_state);
    ASSERT_TRUE(reply && *reply) << (reply ? reply->error() : "");
    EXPECT_EQ(reply->value(), nullptr);
    EXPECT_EQ(m_tray->tooltip(), c.tooltip);
    EXPECT_EQ(Look(m_tray->look(), m_tray->attention()), c.look);
    EXPECT_EQ(m_log.trays[0]->enabled_changes, c.changes);
  }
  // Seven messages give four looks: the two pauses share one and the three quiet reasons another.
  // Sounding and watching share the picture but differ in attention, so each counts.
  EXPECT_EQ(m_log.trays[0]->looks.size(), 4u) << "paused, quiet, sounding, watching: each change once";
  std::vector<bool> enabled;
  for (const MenuItem& item : m_tray->menu().items()) enabled.push_back(item.enabled);
  // Resume ends up off, as the last message was watching; the two other false entries are the
  // separators.
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, true, true, false, false, true}))
      << "the core's menu follows";
}

// No length is refused: an application's own inhibitor reason (136 bytes of Japanese, or 1,000) still carries the
// state, and the tooltip is cut where the tray draws it, whole characters and an ellipsis.
TEST_F(TrayTest, ALongReasonIsCutInTheTooltipAndNeverDropsTheState) {
  TrayState tray_state;
  tray_state.attach(*m_tray);
  // The piece has 10 characters of 3 bytes, so the loop stops after 34 rounds at 1020 bytes and
  // 340 characters, well over the 120 a tooltip keeps.
  std::string japanese;
  while (japanese.size() < 1000) japanese += "動画を再生しています";
  for (const std::string& detail : {std::string(1000, 'x'), japanese}) {
    std::vector<ControlState> heard;
    tray_state.on_report([&](const ControlState& state) { heard.push_back(state); });
    const json args = {{"state", "quiet"}, {"threshold", 180},
                       {"reason", {{"kind", "inhibitor"}, {"appName", "Player"}, {"detail", detail}}}};
    auto reply = run_tray_command("set_state", args, tray_state);
    ASSERT_TRUE(reply && *reply) << reply->error();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().reason.detail, detail) << "the whole text for D-Bus and the command line";
    const std::string& tooltip = m_tray->tooltip();
    EXPECT_TRUE(tooltip.ends_with("…")) << tooltip;
    // size() counts bytes: 120 characters of at most 3 bytes here, plus 3 bytes for the ellipsis,
    // make 363.
    EXPECT_LE(tooltip.size(), kTooltipChars * 3 + 3);
    EXPECT_EQ(tooltip.rfind("Quiet: Player keeps the screen awake (", 0), 0u) << tooltip;
    ASSERT_TRUE(*run_tray_command("set_state", {{"state", "paused"}, {"threshold", 180}}, tray_state));
    EXPECT_TRUE(tray_state.paused());
  }
}

// Every word of the page reaches those who follow the state (what other programs read), with the end of a timed
// pause only while paused.
TEST(TrayStateTest, ReportsEachWordWithItsEnd) {
  TrayState tray_state;
  std::vector<std::pair<bool, std::optional<std::int64_t>>> heard;
  tray_state.on_report([&](const ControlState& state) { heard.emplace_back(state.paused, state.paused_until); });
  // The second instant is rounded to the first. The last message carries an until that is not
  // read, as an until beside the state belongs to a pause.
  const json words[] = {
      {{"state", "paused"}, {"until", 1766000000000}},
      {{"state", "paused"}, {"until", 1766000000000.4}},
      {{"state", "paused"}, {"until", nullptr}},
      {{"state", "paused"}},
      {{"state", "paused"}, {"until", 1e300}},  // no instant: a pause without a known end
      {{"state", "watching"}, {"until", 1766000000000}},
  };
  for (const json& args : words) ASSERT_TRUE(*run_tray_command("set_state", args, tray_state)) << args;
  using Heard = std::pair<bool, std::optional<std::int64_t>>;
  // Six messages give six reports, although the third to the fifth all amount to the same pause
  // without an end: repeats are not filtered out.
  EXPECT_EQ(heard, (std::vector<Heard>{{true, 1766000000000}, {true, 1766000000000}, {true, std::nullopt},
                                       {true, std::nullopt}, {true, std::nullopt}, {false, std::nullopt}}));
}

TEST_F(TrayTest, SetStateRefusesUnusableArgumentsAndChangesNothing) {
  TrayState tray_state;
  tray_state.attach(*m_tray);
  // attach has painted the tray once already; without clearing, that could be taken for a trace of
  // the refused messages.
  m_log.trays[0]->tooltips.clear();
  m_log.trays[0]->looks.clear();
  // The last row shows that a negative alarm is refused and not raised to 1, as an alarm of 0
  // would be. The rows leave out the threshold, since it falls back to 0.
  const std::pair<json, const char*> cases[] = {
      {json::object(), "invalid args `state` for command `set_state`: missing"},
      {{{"state", 3}}, "invalid args `state` for command `set_state`: invalid type: number, expected a string"},
      {{{"state", "asleep"}}, "invalid args `state` for command `set_state`: unknown state `asleep`"},
      {{{"state", "paused"}, {"until", "14:30"}},
       "invalid args `until` for command `set_state`: invalid type: string, expected a number or null"},
      {{{"state", "quiet"}}, "invalid args `reason` for command `set_state`: missing"},
      {{{"state", "quiet"}, {"reason", {{"kind", "bored"}}}},
       "invalid args `reason` for command `set_state`: unknown kind `bored`"},
      {{{"state", "sounding"}, {"alarm", -1}}, "invalid args `alarm` for command `set_state`: out of range"},
  };
  for (const auto& [args, error] : cases) {
    auto reply = run_tray_command("set_state", args, tray_state);
    // A reply is there but holds an error: the command was recognised and its arguments refused.
    // The unknown command at the end gets no reply at all.
    ASSERT_TRUE(reply && !*reply) << args;
    EXPECT_EQ(reply->error(), error);
  }
  // Still the default state, so no row was stored on the way to its error, not even the pause
  // whose until was a text.
  EXPECT_FALSE(tray_state.paused());
  EXPECT_TRUE(m_log.trays[0]->enabled_changes.empty());
  EXPECT_TRUE(m_log.trays[0]->looks.empty());
  EXPECT_FALSE(run_tray_command("set_pause_state", {{"paused", true}}, tray_state));
}

// The page may speak before the tray exists: the tray shows the word when it comes.
TEST_F(TrayTest, APauseSaidBeforeTheTrayIsShownWhenItComes) {
  TrayState tray_state;
  // No tray yet, so this is only stored; attach then brings it to the tray as if it had just been
  // said.
  tray_state.set_state({.paused = true});
  tray_state.attach(*m_tray);
  EXPECT_EQ(m_log.trays[0]->enabled_changes, (Lines{"resume on"}));
  EXPECT_EQ(m_tray->look(), TrayLook::Paused);
  EXPECT_EQ(m_tray->tooltip(), "Paused");
}

TEST_F(TrayTest, LeftClickTogglesTheWindow) {
  struct Case {
    const char* name;
    bool visible;
    bool fail_visible_query;
    bool minimized;
    Lines lines;
    Lines calls;
    bool visible_after;
  };
  const Case cases[] = {
      {"hidden",
       false,
       false,
       false,
       {"Tray Left Clicked", "Showing window"},
       {"show", "unminimize", "focus"},
       true},
      {"visible", true, false, false, {"Tray Left Clicked", "Hiding window"}, {"hide"}, false},
      // Closed while there was no tray: brought back, not hidden.
      {"minimized",
       true,
       false,
       true,
       {"Tray Left Clicked", "Showing window"},
       {"show", "unminimize", "focus"},
       true},
      // A question that fails counts as not visible.
      {"unknown",
       true,
       true,
       false,
       {"Tray Left Clicked", "Showing window"},
       {"show", "unminimize", "focus"},
       true},
  };
  for (const auto& c : cases) {
    // The window is shared by the rows, so each sets the facts the handler asks about and does not
    // inherit what the last click left.
    window().visible = c.visible;
    window().fail_visible_query = c.fail_visible_query;
    window().minimized = c.minimized;
    window().calls.clear();
    auto console = std::make_shared<CapturingConsole>();
    handle_tray_icon_event(*m_tray, kLeftUp, *console);
    EXPECT_EQ(console->out_lines(), c.lines) << c.name;
    EXPECT_TRUE(console->err_lines().empty()) << c.name;
    EXPECT_EQ(window().calls, c.calls) << c.name;
    EXPECT_EQ(window().visible, c.visible_after) << c.name;
  }
}

TEST_F(TrayTest, PressAndReleaseEachToggle) {
  // The press finds the window not shown and brings it back, which also clears minimized; the
  // release then finds it visible and hides it. One physical click thus ends with the window
  // hidden.
  window().minimized = true;
  host().on_tray_icon_event(kLeftDown);
  host().on_tray_icon_event(kLeftUp);
  EXPECT_EQ(m_console->out_lines(),
            (Lines{"Tray Left Clicked", "Showing window", "Tray Left Clicked", "Hiding window"}));
  EXPECT_EQ(window().calls, (Lines{"show", "unminimize", "focus", "hide"}));
  EXPECT_FALSE(window().visible);
  EXPECT_FALSE(window().minimized);
}

TEST_F(TrayTest, EverythingButALeftClickIsIgnored) {
  using Kind = TrayIconEvent::Kind;
  // The kind is looked at as well as the button, so a left double click is ignored too.
  const TrayIconEvent ignored[] = {
      {.kind = Kind::Click, .button = MouseButton::Right},
      {.kind = Kind::Click, .button = MouseButton::Middle, .button_state = MouseButtonState::Down},
      {.kind = Kind::DoubleClick, .button = MouseButton::Left},
      {.kind = Kind::Enter},
      {.kind = Kind::Move},
      {.kind = Kind::Leave},
  };
  for (const auto& event : ignored) host().on_tray_icon_event(event);
  EXPECT_TRUE(m_console->lines().empty());
  EXPECT_TRUE(window().calls.empty());
}

TEST_F(TrayTest, FailuresOfTheWindowAreDiscarded) {
  window().fail_all = true;
  host().on_tray_icon_event(kLeftUp);
  EXPECT_EQ(m_console->out_lines(), (Lines{"Tray Left Clicked", "Showing window"}));
  EXPECT_EQ(window().calls, (Lines{"show", "unminimize", "focus"}))
      << "each asked whatever became of the last";
  host().on_tray_menu_event(MenuEvent{"show"});
  EXPECT_EQ(window().calls.size(), 6u);
}

TEST_F(TrayTest, MenuShowsQuitsOrDoesNothing) {
  window().minimized = true;
  host().on_tray_menu_event(MenuEvent{"show"});
  EXPECT_EQ(window().calls, (Lines{"show", "unminimize", "focus"}));
  EXPECT_TRUE(window().visible && !window().minimized && window().focused);
  // Again while visible and focused: asked again, nothing changes.
  host().on_tray_menu_event(MenuEvent{"show"});
  EXPECT_TRUE(window().visible && window().focused);

  // Ids are compared whole and by exact case, so neither Pause-30m nor the bare pause reaches the
  // page.
  for (const char* id : {"", "Show", "QUIT", "other", "Pause-30m", "pause"})
    host().on_tray_menu_event(MenuEvent{id});
  EXPECT_EQ(window().calls.size(), 6u);
  EXPECT_TRUE(window().sent_to_page.empty());
  EXPECT_EQ(m_log.quit_status, -1);

  host().on_tray_menu_event(MenuEvent{"quit"});
  EXPECT_EQ(m_log.quit_status, 0);
  EXPECT_TRUE(m_console->lines().empty()) << "the menu writes nothing";
}

TEST(Tray, WithoutTheWindowOnlyTheLineIsWritten) {
  FakePlatform::Log log;
  std::vector<AssetEntry> none;
  AssetTable assets(none);
  Context context{app_config(), &assets, nullptr};
  // With no windows configured, get_window finds no main window, a case that both handlers must
  // pass over.
  context.config.windows.clear();
  auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(log));
  ASSERT_TRUE(app);
  auto console = std::make_shared<CapturingConsole>();
  auto tray = build_tray(*app.value(), console);
  ASSERT_TRUE(tray);
  log.trays[0]->host->on_tray_icon_event(kLeftUp);
  log.trays[0]->host->on_tray_menu_event(MenuEvent{"show"});
  // The one line comes from the click, written before the window is looked up; Show writes nothing
  // with or without it.
  EXPECT_EQ(console->out_lines(), Lines{"Tray Left Clicked"});
}

TEST(Tray, BuildFailsWhenTheTrayCannotBeMadeOrTheIconIsMissing) {
  for (bool missing_icon : {false, true}) {
    FakePlatform::Log log;
    // The tray is set to fail in both passes. With the icon missing, its own message comes out,
    // which shows that the icon is checked before the platform is asked.
    log.fail_tray = "broken";
    std::vector<AssetEntry> none;
    AssetTable assets(none);
    Context context{app_config(), &assets, nullptr};
    if (missing_icon) context.config.default_icon = Icon{};
    auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(log));
    ASSERT_TRUE(app);
    auto tray = build_tray(*app.value(), std::make_shared<CapturingConsole>());
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error(), missing_icon ? "the configuration has no default window icon"
                                         : "cannot create the tray icon: broken");
  }
}

}  // namespace
}  // namespace hoonk

