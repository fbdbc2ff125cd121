#include "settings/settings_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/capturing_console.h"

namespace hoonk {
namespace {

class SettingsCommandsTest : public ::testing::Test {
 protected:
  static std::filesystem::path temporary_folder() {
    char name[] = "/tmp/hoonk-settings-commands-XXXXXX";
    return ::mkdtemp(name) ? std::filesystem::path(name) : std::filesystem::path();
  }
  void SetUp() override { ASSERT_FALSE(m_root.empty()); }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  const std::filesystem::path m_root = temporary_folder();
  SettingsStore m_store{m_root / "hoonk" / "settings.json", std::make_shared<testing::CapturingConsole>()};
};

TEST_F(SettingsCommandsTest, LoadGivesTheSettingsAndHowTheRunStarted) {
  m_store.load();
  for (StartMode start : {StartMode::Shown, StartMode::Minimized}) {
    auto reply = run_settings_command("load_settings", json::object(), m_store, start);
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(reply->value()["settings"], settings_to_page_json(Settings{}));
    EXPECT_EQ(reply->value()["startMinimized"], start == StartMode::Minimized);
  }
}

TEST_F(SettingsCommandsTest, SaveAnswersWithWhatWasKeptOrSaysWhatIsWrong) {
  m_store.load();
  json next = settings_to_page_json(Settings{});
  next["idleThreshold"] = 30;
  auto saved = run_settings_command("save_settings", {{"settings", next}}, m_store, StartMode::Shown);
  ASSERT_TRUE(saved && *saved) << saved->error();
  EXPECT_EQ(saved->value()["idleThreshold"], 30);

  struct Case {
    json args;
    const char* error;
  };
  for (const Case& c : {Case{json::object(), "invalid args `settings` for command `save_settings`: missing"},
                        Case{{{"settings", "180"}}, "invalid type: string, expected an object"},
                        Case{{{"settings", {{"idleThreshold", "soon"}}}}, "idleThreshold"}}) {
    auto reply = run_settings_command("save_settings", c.args, m_store, StartMode::Shown);
    ASSERT_TRUE(reply);
    ASSERT_FALSE(*reply) << c.args;
    EXPECT_NE(reply->error().find(c.error), std::string::npos) << reply->error();
  }
  EXPECT_EQ(m_store.current().idle_threshold, 30);
}

// A timed pause is kept across a restart only within its time: once its end has passed, the page hears of
// none.
TEST_F(SettingsCommandsTest, AnExpiredPauseLoadsAsNone) {
  m_store.load();
  json next = settings_to_page_json(Settings{});
  next["pausedUntil"] = 1'000'000;
  ASSERT_TRUE(m_store.save(next).ok());
  using std::chrono::milliseconds;
  const std::chrono::system_clock::time_point end{milliseconds(1'000'000)};
  struct Case {
    std::chrono::system_clock::time_point now;
    json expected;
  };
  for (const Case& c :
       {Case{end - milliseconds(1), 1'000'000}, Case{end, nullptr}, Case{end + milliseconds(1), nullptr}}) {
    auto reply = run_settings_command("load_settings", json::object(), m_store, StartMode::Shown, c.now);
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ(reply->value()["settings"]["pausedUntil"], c.expected);
  }
}

TEST_F(SettingsCommandsTest, OtherNamesAreNotTheirs) {
  for (const char* cmd : {"get_idle_time", "Load_settings", "save_settings ", "settings", ""})
    EXPECT_FALSE(run_settings_command(cmd, json::object(), m_store, StartMode::Shown)) << cmd;
}

}  // namespace
}  // namespace hoonk
