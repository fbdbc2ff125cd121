/*
 * Checks the reading and writing of settings on JSON held in memory, with no file, thread or
 * store. A table gives a JSON text, the settings expected from it and the problems to be reported;
 * one test reads each row against the defaults at a fixed time and compares the whole result.
 * Three more tests cover what the table leaves out: a later version number, unknown keys that must
 * survive a rewrite, and the shape sent to the page.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

// The settings are compared whole, so a row also fails when a value it does not mention changes.
// An empty problem list means that none may be reported.
struct ReadCase {
  const char* what;
  const char* file;
  Settings expected;
  std::vector<std::string> problems;  // each must appear in this order, as a part of one problem text
};

// Starts from the defaults and applies the change, so a row states just what differs from them.
Settings with(auto change) {
  Settings s;
  change(s);
  return s;
}

// The extra keys are an empty object, the same value the test gives the entries it has read before
// it compares them.
ImportedSound sound(std::string id, std::string name, std::string file) {
  return ImportedSound{std::move(id), std::move(name), std::move(file), json::object()};
}

// Before the timed pauses of the cases end, and less than 366 days before.
const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1765000000000)};

class ReadSettingsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSettingsTest, ReadsWhatIsUsableAndNamesTheRest) {
  const ReadCase& c = GetParam();
  // The texts must all be valid JSON, since parse() throws on anything else; what is tested is
  // wrong values, not broken text. The fixed time keeps the rows with a pause from depending on
  // the day they run.
  ReadSettings read = read_settings(json::parse(c.file), Settings{}, Mending::Mend, kNow);
  Settings got = read.document.settings;
  for (auto& s : got.sounds) s.extra = json::object();  // extras are checked by the round trip below
  EXPECT_EQ(got, c.expected) << c.what;
  std::vector<std::string> problems;
  // Key and reason are joined, so a row can ask for both, as "sounds: sounds[1].name" does.
  for (const Refusal& p : read.problems) problems.push_back(p.key + ": " + p.reason);
  // Has to stop the test when the counts differ, because the loop below uses one index for both
  // lists.
  ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << json(problems).dump();
  for (std::size_t i = 0; i < c.problems.size(); ++i)
    EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << c.what << ": " << problems[i];
  // Holds for the row whose version is text as well: that is a bad value, not a later version.
  EXPECT_FALSE(read.newer_version) << c.what;
}

// Test names may hold letters, digits and underscores but no spaces, so the rows are named by
// index and the description appears in the failure messages. For most kinds of value there is a
// row that is taken and one that falls back with a problem.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadSettingsTest,
    ::testing::Values(
        ReadCase{"empty object: defaults", "{}", Settings{}, {}},
        ReadCase{"every value",
                 R"({"version":1,"idleThreshold":42,"isRepeatEnabled":false,"activeSoundId":"a1",
                     "sounds":[{"id":"a1","name":"Bell","file":"/s/bell.wav"}],"quietWhileFullScreen":false,
                     "keepHistory":false})",
                 with([](Settings& s) {
                   // "a1" is no built-in sound. It is taken because the gallery in the same text
                   // holds it, although the list comes after it there; the row with "gone" shows
                   // the other outcome.
                   s.idle_threshold = 42, s.repeat = false, s.active_sound_id = "a1";
                   s.sounds = {sound("a1", "Bell", "/s/bell.wav")};
                   s.quiet_while_full_screen = false;
                   s.keep_history = false;
                 }),
                 {}},
        ReadCase{"a whole number written with a point",
                 R"({"idleThreshold":600.0})",
                 with([](Settings& s) { s.idle_threshold = 600; }),
                 {}},
        ReadCase{"a threshold of zero or less would never sound the alarm",
                 R"({"idleThreshold":-5})",
                 Settings{},
                 {"idleThreshold is not from 1 to 86400"}},
        ReadCase{"thresholds past either end", R"({"idleThreshold":0})", Settings{}, {"idleThreshold"}},
        ReadCase{"a threshold longer than a day",
                 R"({"idleThreshold":86401})",
                 Settings{},
                 {"idleThreshold"}},
        ReadCase{"a repeat limit of the choices", R"({"repeatLimit":5})",
                 with([](Settings& s) { s.repeat_limit = 5; }), {}},
        ReadCase{"a repeat limit the panel does not offer", R"({"repeatLimit":4})", Settings{},
                 {"repeatLimit is not 0, 3, 5 or 10"}},
        ReadCase{"working hours: a range across midnight, an empty weekend",
                 R"({"workingHours":{"enabled":true,"days":[[{"start":"22:00","end":"02:00"}],[],[],[],[],[],[]]}})",
                 with([](Settings& s) {
                   // A start later than the end is kept as it stands and means a range past
                   // midnight. Days without ranges stay as empty lists, so there are still seven.
                   s.working_hours = json::parse(
                       R"({"enabled":true,"days":[[{"start":"22:00","end":"02:00"}],[],[],[],[],[],[]]})");
                 }),
                 {}},
        ReadCase{"working hours with six days", R"({"workingHours":{"enabled":true,"days":[[],[],[],[],[],[]]}})",
                 Settings{}, {"workingHours is not"}},
        ReadCase{"working hours with a time no clock shows: the range alone is dropped",
                 R"({"workingHours":{"enabled":false,"days":[[{"start":"24:00","end":"25:61"}],[],[],[],[],[],[]]}})",
                 with([](Settings& s) {
                   // Neither 24:00 nor 25:61 is taken as a time. The day stays as an empty list
                   // and the switch keeps its value, while the row above, with six days, loses the
                   // whole value.
                   s.working_hours = json::parse(R"({"enabled":false,"days":[[],[],[],[],[],[],[]]})");
                 }),
                 {"workingHours.days[0][0] is not {start, end} as HH:MM and was dropped"}},
        ReadCase{"the threshold's edges",
                 R"({"idleThreshold":86400})",
                 with([](Settings& s) { s.idle_threshold = 86400; }),
                 {}},
        ReadCase{"an active sound the gallery does not hold",
                 R"({"activeSoundId":"gone","sounds":[{"id":"a","name":"A","file":"/a.mp3"}]})",
                 with([](Settings& s) { s.sounds = {sound("a", "A", "/a.mp3")}; }),
                 {"activeSoundId: activeSoundId \"gone\" is no sound of the gallery"}},
        ReadCase{"a built-in active sound",
                 R"({"activeSoundId":"uoooo"})",
                 with([](Settings& s) { s.active_sound_id = "uoooo"; }),
                 {}},
        ReadCase{"threshold as text",
                 R"({"idleThreshold":"180","isRepeatEnabled":false})",
                 with([](Settings& s) { s.repeat = false; }),
                 {"idleThreshold"}},
        ReadCase{"threshold with a fraction", R"({"idleThreshold":2.5})", Settings{}, {"idleThreshold"}},
        ReadCase{"threshold null", R"({"idleThreshold":null})", Settings{}, {"idleThreshold"}},
        ReadCase{"threshold beyond what the page holds exactly",
                 R"({"idleThreshold":1e300})",
                 Settings{},
                 {"idleThreshold"}},
        ReadCase{"wrong types fall back one by one",
                 R"({"isRepeatEnabled":"yes","activeSoundId":7,"quietWhileFullScreen":0,"idleThreshold":30,
                     "keepHistory":"no"})",
                 with([](Settings& s) { s.idle_threshold = 30; }),
                 {"isRepeatEnabled", "activeSoundId", "quietWhileFullScreen", "keepHistory"}},
        ReadCase{"version that is not a number",
                 R"({"version":"one","idleThreshold":10})",
                 with([](Settings& s) { s.idle_threshold = 10; }),
                 {"version"}},
        ReadCase{"sounds not a list", R"({"sounds":{"id":"x"}})", Settings{}, {"sounds is not a list"}},
        ReadCase{"entries without a file are dropped, the others kept",
                 R"({"sounds":[{"id":"a","name":"A"},{"id":"b","name":"B","file":"/b.mp3"},
                                {"id":"c","file":""},"text",{"id":"d","file":null}]})",
                 with([](Settings& s) { s.sounds = {sound("b", "B", "/b.mp3")}; }),
                 {"sounds[0] has no file", "sounds[2] has no file", "sounds[3] is not an object",
                  "sounds[4] has no file"}},
        ReadCase{"duplicate ids get free ones, nothing is lost",
                 R"({"sounds":[{"id":"a","name":"A","file":"/a.mp3"},{"id":"a","name":"A2","file":"/a2.mp3"},
                                {"id":"a","name":"A3","file":"/a3.mp3"}]})",
                 with([](Settings& s) {
                   // The first entry keeps "a", the second becomes "a-2", and as that is then
                   // taken the third becomes "a-3". Both renames are reported, and names and files
                   // are untouched.
                   s.sounds = {sound("a", "A", "/a.mp3"), sound("a-2", "A2", "/a2.mp3"),
                               sound("a-3", "A3", "/a3.mp3")};
                 }),
                 {"\"a\" is taken; it is now \"a-2\"", "it is now \"a-3\""}},
        ReadCase{"lock switch, volume, gentle start and a timed pause",
                 R"({"quietWhileLocked":true,"volume":40,"gentleStart":true,"pausedUntil":1766000000000})",
                 with([](Settings& s) {
                   s.quiet_while_locked = true, s.volume = 40, s.gentle_start = true;
                   // 1766000000000 is a billion milliseconds after kNow, about eleven and a half
                   // days, so the pause is neither over nor too far ahead.
                   s.paused_until = 1766000000000;
                 }),
                 {}},
        ReadCase{"the edges of the volume and no pause",
                 R"({"volume":0,"pausedUntil":null})",
                 with([](Settings& s) { s.volume = 0; }),
                 {}},
        ReadCase{
            "unusable lock switch, volume, gentle start and pause fall back one by one",
            R"({"quietWhileLocked":"on","volume":101,"gentleStart":1,"pausedUntil":"tomorrow"})",
            Settings{},
            {"quietWhileLocked", "volume is not from 0 to 100", "gentleStart", "pausedUntil"}},
        ReadCase{"a volume below silence or with a fraction",
                 R"({"volume":-1,"pausedUntil":1.5})",
                 Settings{},
                 {"volume", "pausedUntil"}},
        ReadCase{"an entry without id or name keeps its file",
                 R"({"sounds":[{"file":"/music/ring.ogg"},{"id":"x","name":3,"file":"/y/"}]})",
                 with([](Settings& s) {
                   // Without an id the entry is called "imported", and without a name it takes the
                   // last part of its path. "/y/" ends in a slash and has no last part, so the
                   // second entry gets the general name in place of the number 3.
                   s.sounds = {sound("imported", "ring.ogg", "/music/ring.ogg"),
                               sound("x", "Custom Sound", "/y/")};
                 }),
                 {"sounds: sounds[0].id is missing", "sounds: sounds[1].name"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ReadSettings, NewerVersionIsReadAsFarAsKnownAndFlagged) {
  // Called with the text alone, so the base settings, the mending and the time take their default
  // arguments.
  ReadSettings read = read_settings(json::parse(R"({"version":3,"idleThreshold":45,"mood":"calm"})"));
  ASSERT_TRUE(read.newer_version);
  // Dereferencing an empty optional is undefined, which is why the check before it ends the test
  // on failure.
  EXPECT_EQ(*read.newer_version, 3);
  EXPECT_EQ(read.document.settings.idle_threshold, 45);
  // Neither the later version nor the unknown "mood" counts as a problem: the first is reported by
  // its own field.
  EXPECT_TRUE(read.problems.empty());
}

TEST(ReadSettings, UnknownKeysOfTheFileAndOfEntriesSurviveARewrite) {
  // Two places for unknown keys: "theme" at the top, with an object as its value, and "volume"
  // inside a sound, where it is not the setting of that name.
  json file = json::parse(R"({"version":1,"idleThreshold":60,"theme":{"accent":"teal"},
                              "sounds":[{"id":"a","name":"A","file":"/a.mp3","volume":0.5}]})");
  ReadSettings read = read_settings(file);
  // Written from the whole document and not from the settings alone, since the document is what
  // carries the unknown top-level keys.
  json written = settings_to_file_json(read.document);
  EXPECT_EQ(written["theme"], file["theme"]);
  EXPECT_EQ(written["sounds"][0]["volume"], 0.5);
  EXPECT_EQ(written["version"], kSettingsVersion);
  // Written, then read again: the same values.
  EXPECT_EQ(read_settings(written).document.settings, read.document.settings);
}

TEST(ReadSettings, PageShapeHasNoVersionAndNoExtras) {
  Settings s;
  // The entry has an extra key, so the page's copy has something to leave out.
  s.sounds = {ImportedSound{"a", "A", "/a.mp3", json{{"volume", 1}}}};
  json page = settings_to_page_json(s);
  EXPECT_FALSE(page.contains("version"));
  // Compares the whole entry, so a stray "volume" would fail here as much as a missing name.
  EXPECT_EQ(page["sounds"][0], (json{{"id", "a"}, {"name", "A"}, {"file", "/a.mp3"}}));
  // From here on the values are the defaults, as the test set nothing but the sounds. A changed
  // default has to be changed here too.
  EXPECT_EQ(page["idleThreshold"], 180);
  EXPECT_EQ(page["quietWhileFullScreen"], true);
  EXPECT_EQ(page["quietWhileLocked"], false);
  EXPECT_EQ(page["volume"], 100);
  EXPECT_EQ(page["gentleStart"], false);
  EXPECT_EQ(page["pausedUntil"], nullptr);
  EXPECT_EQ(page["keepHistory"], true);
}

}  // namespace
}  // namespace hoonk
