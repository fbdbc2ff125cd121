/*
 * Runs load_settings and save_settings against a real SettingsStore on a settings file in a
 * temporary folder, and checks the JSON the page would get. The fixture's run() plays the main
 * loop until the reply is in, since a save's answer arrives through posted tasks. Tests that need
 * settings load the store first, so that a save is judged against the defaults or the values of an
 * earlier save.
 */
#include "settings/settings_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "testing/capturing_console.h"
#include "testing/posted_tasks.h"

namespace hoonk {
namespace {

class SettingsCommandsTest : public ::testing::Test {
 protected:
  static std::filesystem::path temporary_folder() {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/hoonk-settings-commands-XXXXXX";
    return ::mkdtemp(name) ? std::filesystem::path(name) : std::filesystem::path();
  }
  void SetUp() override { ASSERT_FALSE(m_root.empty()); }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  // The command's one reply, once the main loop (played here) has run what it was handed.
  Reply run(std::string_view cmd, const json& args, StartMode start = StartMode::Shown) {
    std::optional<Reply> reply;
    Responder responder([&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(run_settings_command(cmd, args, m_store, start, responder)) << cmd;
    // A load has its reply already; a save's is handed to the poster, so the tasks must be run
    // before there is one to return.
    EXPECT_TRUE(m_posted.run_until([&] { return reply.has_value(); })) << cmd << " is answered";
    return reply ? std::move(*reply) : Reply(make_error("no reply"));
  }

  // Members are built in this order: the store's path needs m_root and its poster needs m_posted,
  // so both stand before it.
  const std::filesystem::path m_root = temporary_folder();
  testing::PostedTasks m_posted;
  SettingsStore m_store{m_root / "hoonk" / "settings.json", std::make_shared<testing::CapturingConsole>(),
                        m_posted.poster()};
};

TEST_F(SettingsCommandsTest, LoadGivesTheSettingsAndHowTheRunStarted) {
  m_store.load();
  for (StartMode start : {StartMode::Shown, StartMode::Minimized}) {
    auto reply = run("load_settings", json::object(), start);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value()["settings"], settings_to_page_json(Settings{}));
    EXPECT_EQ(reply.value()["startMinimized"], start == StartMode::Minimized);
  }
}

// A user who starts from the launcher sees no console: what a hand-edited file held that was not taken
// reaches the page, each with its key.
TEST_F(SettingsCommandsTest, LoadNamesEveryValueOfTheFileThatWasNotTaken) {
  struct Case {
    const char* file;
    json problem_keys;
  };
  // The upper end is tried on both sides: 86401 is named, 86400 is not. Two sounds with the id a
  // give one problem under the key sounds, and text that is no JSON gives one without a key, so
  // {nullptr} stands for the array [null].
  for (const Case& c :
       {Case{R"({"idleThreshold":-5,"activeSoundId":"gone","volume":40})",
             {"idleThreshold", "activeSoundId"}},
        Case{R"({"idleThreshold":0})", {"idleThreshold"}},
        Case{R"({"idleThreshold":86401})", {"idleThreshold"}},
        Case{R"({"sounds":[{"id":"a","file":"/a.mp3"},{"id":"a","file":"/b.mp3"}]})", {"sounds"}},
        Case{R"({"idleThreshold":86400,"activeSoundId":"weird"})", json::array()},
        Case{"not json", {nullptr}}}) {
    SCOPED_TRACE(c.file);
    // The same store loads every case, so the folder is emptied first of whatever the case before
    // left in it.
    std::filesystem::remove_all(m_root / "hoonk");
    std::filesystem::create_directories(m_root / "hoonk");
    std::ofstream(m_root / "hoonk" / "settings.json") << c.file;
    m_store.load();
    auto reply = run("load_settings", json::object());
    ASSERT_TRUE(reply) << reply.error();
    json keys = json::array();
    for (const json& p : reply.value()["problems"]) {
      keys.push_back(p["key"]);
      EXPECT_TRUE(p["reason"].is_string());
    }
    EXPECT_EQ(keys, c.problem_keys);
    const json& settings = reply.value()["settings"];
    EXPECT_GE(settings["idleThreshold"], 1);
    EXPECT_LE(settings["idleThreshold"], 86400);
    EXPECT_TRUE(settings["activeSoundId"] == "default" || settings["activeSoundId"] == "weird" ||
                settings["activeSoundId"] == "a");
  }
}

// No threshold the page can save turns the alarm off.
TEST_F(SettingsCommandsTest, AThresholdOutsideOneSecondToADayIsRefusedOnSave) {
  m_store.load();
  json next = settings_to_page_json(Settings{});
  // Below, above, not whole and not a number: each is refused, and the reply shows the 180 the
  // store had, since no earlier round changed it.
  for (const json& bad : {json(0), json(-5), json(86401), json(2.5), json("60")}) {
    SCOPED_TRACE(bad.dump());
    next["idleThreshold"] = bad;
    auto saved = run("save_settings", {{"settings", next}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved.value()["idleThreshold"], 180);
    ASSERT_EQ(saved.value()["refused"].size(), 1u);
    EXPECT_EQ(saved.value()["refused"][0]["key"], "idleThreshold");
  }
  next["idleThreshold"] = 86400;
  EXPECT_EQ(run("save_settings", {{"settings", next}}).value()["idleThreshold"], 86400);
}

TEST_F(SettingsCommandsTest, SaveAnswersWithWhatWasKeptAndWhatWasRefused) {
  m_store.load();
  json next = settings_to_page_json(Settings{});
  next["idleThreshold"] = 30;
  auto saved = run("save_settings", {{"settings", next}});
  ASSERT_TRUE(saved) << saved.error();
  json expected = next;
  expected["refused"] = json::array();
  EXPECT_EQ(saved.value(), expected) << "the settings as kept, and nothing refused";

  // The earlier save left 30, so a refused threshold must come back as 30 and not as the default
  // 180, while the repeat switch sent with it is taken.
  next["idleThreshold"] = 1e300;
  next["isRepeatEnabled"] = false;
  saved = run("save_settings", {{"settings", next}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved.value()["idleThreshold"], 30);
  EXPECT_EQ(saved.value()["isRepeatEnabled"], false);
  ASSERT_EQ(saved.value()["refused"].size(), 1u);
  EXPECT_EQ(saved.value()["refused"][0]["key"], "idleThreshold");
  EXPECT_EQ(saved.value()["refused"][0]["reason"],
            "idleThreshold is not from 1 to 86400");
  EXPECT_EQ(m_store.current().idle_threshold, 30);
  EXPECT_FALSE(m_store.current().repeat);
}

TEST_F(SettingsCommandsTest, SaveWithoutAnObjectSaysWhatIsWrong) {
  m_store.load();
  struct Case {
    json args;
    const char* error;
  };
  for (const Case& c : {Case{json::object(), "invalid args `settings` for command `save_settings`: missing"},
                        Case{{{"settings", "180"}}, "invalid type: string, expected an object"}}) {
    auto reply = run("save_settings", c.args);
    ASSERT_FALSE(reply) << c.args;
    EXPECT_NE(reply.error().find(c.error), std::string::npos) << reply.error();
  }
}

// A timed pause is kept across a restart only within its time: once its end has passed, the page hears of
// none.
TEST_F(SettingsCommandsTest, AnExpiredPauseLoadsAsNone) {
  m_store.load();
  using std::chrono::milliseconds;
  // Ahead of the save's clock, which keeps no pause that has already ended.
  const auto end = std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now()) + std::chrono::hours(1);
  // The clock was cut to whole milliseconds, the unit the page sends, so end and end_ms are the
  // same instant and one millisecond either way decides the cases below.
  const std::int64_t end_ms = end.time_since_epoch().count();
  json next = settings_to_page_json(Settings{});
  next["pausedUntil"] = end_ms;
  ASSERT_TRUE(run("save_settings", {{"settings", next}}));
  struct Case {
    std::chrono::system_clock::time_point now;
    json expected;
  };
  for (const Case& c :
       {Case{end - milliseconds(1), end_ms}, Case{end, nullptr}, Case{end + milliseconds(1), nullptr}}) {
    // run() passes no clock, so the command is called directly here; a load replies before it
    // returns, and nothing posted has to run first.
    std::optional<Reply> reply;
    Responder responder([&](Reply r) { reply = std::move(r); });
    ASSERT_TRUE(
        run_settings_command("load_settings", json::object(), m_store, StartMode::Shown, responder, c.now));
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(reply->value()["settings"]["pausedUntil"], c.expected);
  }
}

TEST_F(SettingsCommandsTest, OtherNamesAreNotTheirs) {
  // Names match exactly: a capital letter, a trailing space or an empty name makes it another
  // command, which gets false and no reply.
  for (const char* cmd : {"get_idle_time", "Load_settings", "save_settings ", "settings", ""}) {
    bool answered = false;
    Responder responder([&](Reply) { answered = true; });
    EXPECT_FALSE(run_settings_command(cmd, json::object(), m_store, StartMode::Shown, responder)) << cmd;
    EXPECT_FALSE(answered) << cmd;
  }
}

}  // namespace
}  // namespace hoonk
