// The back end's side of the rules both halves keep for every setting: the cases of
// tests/contract/setting-rules.json, which the page's rules are checked against too (lib/settingRules.test.ts).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "settings/settings.h"

namespace hoonk {
namespace {

// One row of the shared table. `valid` says whether a save accepts the value; a valid value can
// still have a `loaded`, as a pausedUntil that has passed is accepted but reads back as null.
struct RuleCase {
  std::string key;
  json value;
  bool valid = false;
  std::optional<json> loaded;  // what a file holding the value reads as, where that is not the value or the default
  std::string note;
};

// `now` comes from the table too, so that the pausedUntil limits are judged against the same
// instant on every run.
struct RuleTable {
  std::chrono::system_clock::time_point now;
  std::vector<RuleCase> cases;
};

// Read on first use and kept, because the suite's parameters are drawn from it before any test
// runs. A missing member throws, except for `loaded`.
const RuleTable& rule_table() {
  static const RuleTable read = [] {
    std::ifstream file(HOONK_SETTING_RULES);
    const json parsed = json::parse(file);
    RuleTable t{std::chrono::system_clock::time_point(std::chrono::milliseconds(parsed.at("now").get<std::int64_t>())),
            {}};
    for (const json& entry : parsed.at("cases")) {
      RuleCase c{entry.at("key"), entry.at("value"), entry.at("valid"), std::nullopt, entry.at("note")};
      // Tested by presence, since a `loaded` of null is an expected value and not the same as
      // none.
      if (entry.contains("loaded")) c.loaded = entry.at("loaded");
      t.cases.push_back(std::move(c));
    }
    return t;
  }();
  return read;
}

// Many rows share a key and test names must be unique, so the row's index is added: "volume_4".
std::string rule_case_name(const ::testing::TestParamInfo<RuleCase>& info) {
  std::string name = info.param.key + "_" + std::to_string(info.index);
  return name;
}

class SettingRulesTest : public ::testing::TestWithParam<RuleCase> {};

bool was_refused(const ReadSettings& read, const std::string& key) {
  return std::any_of(read.refused.begin(), read.refused.end(), [&](const Refusal& r) { return r.key == key; });
}

TEST_P(SettingRulesTest, TheSaveKeepsWhatThePageMayMakeAndRefusesTheRest) {
  const RuleCase& c = GetParam();
  // One key over default settings, in the mode that refuses a bad list whole instead of mending
  // it.
  const ReadSettings read = read_settings(json{{c.key, c.value}}, Settings{}, Mending::Refuse, rule_table().now);
  EXPECT_EQ(!was_refused(read, c.key), c.valid) << c.key << " " << c.value.dump() << " (" << c.note << ")";
  if (c.valid)
    EXPECT_EQ(settings_to_page_json(read.document.settings)[c.key], c.loaded.value_or(c.value)) << c.note;
}

TEST_P(SettingRulesTest, AFileReadsAsThePageReadsIt) {
  const RuleCase& c = GetParam();
  const ReadSettings read = read_settings(json{{c.key, c.value}}, Settings{}, Mending::Mend, rule_table().now);
  // A mended value is given by `loaded`; without it a valid value reads as itself, and an unusable
  // one leaves the default, as a failed read does not touch the settings.
  const json expected = c.loaded ? *c.loaded : c.valid ? c.value : settings_to_page_json(Settings{})[c.key];
  EXPECT_EQ(settings_to_page_json(read.document.settings)[c.key], expected)
      << c.key << " " << c.value.dump() << " (" << c.note << ")";
  // Whatever is not read as it was is said.
  if (!c.valid) EXPECT_FALSE(read.problems.empty()) << c.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingRulesTest, ::testing::ValuesIn(rule_table().cases), rule_case_name);

// Compares in both directions: a new setting without a case fails, and so does a case for a key no
// longer kept. `version` needs none, as it is not among the page's settings.
TEST(SettingRulesTest, CoverEveryKeptSetting) {
  std::set<std::string> covered;
  for (const RuleCase& c : rule_table().cases) covered.insert(c.key);
  std::set<std::string> kept;
  const json page = settings_to_page_json(Settings{});
  for (const auto& [key, value] : page.items()) kept.insert(key);
  EXPECT_EQ(covered, kept);
}

}  // namespace
}  // namespace hoonk
