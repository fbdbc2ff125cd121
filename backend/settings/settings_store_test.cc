#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "settings/settings_file.h"
#include "testing/capturing_console.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

json page(std::int64_t threshold, bool repeat = true) {
  return json{{"idleThreshold", threshold},
              {"isRepeatEnabled", repeat},
              {"activeSoundId", "default"},
              {"sounds", json::array()},
              {"quietWhileFullScreen", true}};
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/hoonk-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_root = name;
    m_folder = m_root / "hoonk";
    m_file = m_folder / "settings.json";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(m_folder, fs::perms::owner_all, ec);
    fs::remove_all(m_root, ec);
  }
  std::unique_ptr<SettingsStore> loaded() {
    auto store = std::make_unique<SettingsStore>(m_file, m_console);
    store->load();
    return store;
  }

  fs::path m_root, m_folder, m_file;
  std::shared_ptr<testing::CapturingConsole> m_console = std::make_shared<testing::CapturingConsole>();
};

TEST_F(SettingsStoreTest, NoFileMeansDefaultsAndNoWord) {
  auto store = loaded();
  EXPECT_EQ(store->current(), Settings{});
  EXPECT_TRUE(m_console->lines().empty());
  EXPECT_FALSE(fs::exists(m_file));  // nothing is written until something changes
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideWithOneLine) {
  for (const char* damaged : {"{\"idleThreshold\": 30,", "[1, 2]", "", "\xff\xfe garbage"}) {
    SCOPED_TRACE(damaged);
    fs::remove_all(m_folder);
    m_console = std::make_shared<testing::CapturingConsole>();
    put(m_file, damaged);
    auto store = loaded();
    EXPECT_EQ(store->current(), Settings{});
    EXPECT_FALSE(fs::exists(m_file));
    auto names = files_in(m_folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].string().starts_with("settings.json.bad-")) << names[0];
    EXPECT_EQ(slurp(m_folder / names[0]), damaged);
    auto err = m_console->err_lines();
    ASSERT_EQ(err.size(), 1u);
    EXPECT_NE(err[0].find("is damaged"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(names[0].string()), std::string::npos) << err[0];
  }
}

TEST_F(SettingsStoreTest, PartlyBadFileKeepsTheRestAndStaysInPlace) {
  put(m_file, R"({"version":1,"idleThreshold":"soon","isRepeatEnabled":false,"sounds":[{"id":"x"}]})");
  auto store = loaded();
  Settings expected;
  expected.repeat = false;
  EXPECT_EQ(store->current(), expected);
  EXPECT_TRUE(fs::exists(m_file));
  auto err = m_console->err_lines();
  ASSERT_EQ(err.size(), 1u);
  EXPECT_NE(err[0].find("idleThreshold"), std::string::npos) << err[0];
  EXPECT_NE(err[0].find("sounds[0] has no file"), std::string::npos) << err[0];
}

TEST_F(SettingsStoreTest, SaveWritesReadableJsonAndKeepsWhatItDoesNotKnow) {
  put(m_file, R"({"version":1,"idleThreshold":60,"theme":"dark",
                  "sounds":[{"id":"a","name":"A","file":"/a.mp3","volume":0.5}]})");
  auto store = loaded();
  json next = page(45, false);
  next["sounds"] = json::array({{{"id", "a"}, {"name", "Renamed"}, {"file", "/a.mp3"}},
                                {{"id", "b"}, {"name", "B"}, {"file", "/b.wav"}}});
  auto saved = store->save(next);
  ASSERT_TRUE(saved) << saved.error();
  json file = json::parse(slurp(m_file));
  EXPECT_EQ(file["version"], 1);
  EXPECT_EQ(file["idleThreshold"], 45);
  EXPECT_EQ(file["isRepeatEnabled"], false);
  EXPECT_EQ(file["theme"], "dark");
  EXPECT_EQ(file["sounds"][0]["name"], "Renamed");
  EXPECT_EQ(file["sounds"][0]["volume"], 0.5);
  EXPECT_FALSE(file["sounds"][1].contains("volume"));
  EXPECT_NE(slurp(m_file).find("\n  \""), std::string::npos) << "indented for a reader";
  EXPECT_EQ(files_in(m_folder), std::vector<fs::path>{"settings.json"});

  // A new start reads what was saved.
  auto again = loaded();
  EXPECT_EQ(again->current(), saved.value());
}

TEST_F(SettingsStoreTest, UnusableSettingsFromThePageAreRefusedAndChangeNothing) {
  auto store = loaded();
  ASSERT_TRUE(store->save(page(30)));
  const std::string before = slurp(m_file);
  for (const json& bad : {json{{"idleThreshold", "10"}}, json{{"sounds", json::array({{{"id", "a"}}})}},
                          json::array(), json{{"quietWhileFullScreen", nullptr}}}) {
    auto saved = store->save(bad);
    EXPECT_FALSE(saved) << bad;
  }
  EXPECT_EQ(store->current().idle_threshold, 30);
  EXPECT_EQ(slurp(m_file), before);
}

TEST_F(SettingsStoreTest, WhatAnInterruptedWriteLeftIsIgnoredAndRemoved) {
  put(m_file, R"({"version":1,"idleThreshold":600})");
  // A crash between writing the new file and renaming it leaves a half-written temporary file.
  put(m_folder / (temporary_file_prefix(m_file) + "Ab12Cd"), R"({"version":1,"idleThr)");
  auto store = loaded();
  EXPECT_EQ(store->current().idle_threshold, 600);
  EXPECT_EQ(files_in(m_folder), std::vector<fs::path>{"settings.json"});
  EXPECT_TRUE(m_console->lines().empty());
}

TEST_F(SettingsStoreTest, NewerFileIsReadButNeverOverwritten) {
  const std::string newer = R"({"version":2,"idleThreshold":90,"schedule":{"weekdays":true}})";
  put(m_file, newer);
  auto store = loaded();
  EXPECT_EQ(store->current().idle_threshold, 90);
  ASSERT_EQ(m_console->err_lines().size(), 1u);
  EXPECT_NE(m_console->err_lines()[0].find("newer"), std::string::npos);

  auto saved = store->save(page(10));
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("not saved"), std::string::npos) << saved.error();
  EXPECT_EQ(store->current().idle_threshold, 10);  // the run goes on with the change
  EXPECT_EQ(slurp(m_file), newer);
}

TEST_F(SettingsStoreTest, UnwritableFolderSaysSoOnceAndTheRunGoesOn) {
  auto store = loaded();
  fs::create_directories(m_folder);
  ::chmod(m_root.c_str(), 0755);
  ::chmod(m_folder.c_str(), 0555);
  std::string result = testing::run_unprivileged([&] {
    auto first = store->save(page(10));
    auto second = store->save(page(20));
    if (first || second) return std::string("a save into a read-only folder succeeded");
    if (store->current().idle_threshold != 20) return std::string("the run lost the change");
    if (m_console->err_lines().size() != 1) return "lines: " + json(m_console->err_lines()).dump();
    if (m_console->err_lines()[0].find("Cannot save settings") == std::string::npos)
      return m_console->err_lines()[0];
    return std::string();
  });
  EXPECT_EQ(result, "");
  EXPECT_TRUE(files_in(m_folder).empty()) << "no temporary file is left behind";
}

TEST_F(SettingsStoreTest, QuickSavesFromTwoThreadsNeverInterleave) {
  auto store = loaded();
  constexpr int kSaves = 40;
  auto saver = [&](std::int64_t base) {
    for (int i = 0; i < kSaves; ++i) ASSERT_TRUE(store->save(page(base + i)));
  };
  std::thread a(saver, 1000), b(saver, 2000);
  a.join();
  b.join();
  json file = json::parse(slurp(m_file));
  EXPECT_EQ(file["idleThreshold"], store->current().idle_threshold);
  EXPECT_TRUE(file["idleThreshold"] == 1000 + kSaves - 1 || file["idleThreshold"] == 2000 + kSaves - 1);
  EXPECT_EQ(files_in(m_folder), std::vector<fs::path>{"settings.json"});
}

TEST_F(SettingsStoreTest, ListenersHearTheCurrentSettingsThenEveryChange) {
  put(m_file, R"({"version":1,"quietWhileFullScreen":false})");
  SettingsStore store(m_file, m_console);
  std::vector<bool> heard;
  store.on_change([&](const Settings& s) { heard.push_back(s.quiet_while_full_screen); });
  store.load();
  json next = page(30);
  next["quietWhileFullScreen"] = true;
  ASSERT_TRUE(store.save(next));
  EXPECT_FALSE(store.save(json{{"quietWhileFullScreen", "no"}}));  // refused: nobody hears of it
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace hoonk
