/*
 * Checks the wording and the JSON of a control state against literal expected text, with a fixed
 * `now` handed to the time-dependent calls so that results do not follow the real clock. The table
 * tests build a ControlStatus from a state and the seconds idle, pass it through the one-line,
 * summary and JSON functions, and compare the outputs with each other's wording. Time zone and
 * LC_TIME belong to the whole process: the fixture sets UTC before each of its tests, while the
 * test that changes the locale has to put it back itself.
 */
#include "remote/status_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace hoonk {
namespace {

// Wednesday 16 December 2026, 10:00 UTC, in ms; the tests run in UTC.
constexpr std::int64_t kNow = 1797415200000;
// In milliseconds like kNow, so the two add directly: kNow + 20 * kHour is Thursday 06:00.
constexpr std::int64_t kHour = 3600 * 1000;

// Tests that word a time or a status use this fixture; cut_to_fit depends on neither zone nor
// clock and does without it.
class StatusText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, so a zone set by an earlier one does not carry over. tzset() makes
    // the C library take up the changed TZ.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(StatusText, SaysTheStateInOneLine) {
  // `line` is expected from status_line and again as the JSON's tooltip; `text` is the shorter
  // wording, which leaves out the idle time and a reason given only as quiet_reason.
  struct Case {
    ControlStatus status;
    const char* line;
    const char* text;
  };
  // The second number of each status is the idle time in seconds. 3725 s is 1 h 2 min 5 s and
  // reads "1 h 2 min", as seconds are dropped once there are hours, while a threshold of 200 s
  // keeps them: "3 min 20 s". The three timed pauses cover the same day, another day within the
  // week, and a week or more away.
  const Case cases[] = {
      {{{.threshold = 180}, 12}, "Watching: idle for 12 s of 3 min", "Watching"},
      {{{.threshold = 200}, 3725}, "Watching: idle for 1 h 2 min of 3 min 20 s", "Watching"},
      {{{.paused = true, .paused_until = kNow + 4 * kHour + 30 * 60000, .threshold = 180}, 0},
       "Paused until 14:30", "Paused until 14:30"},
      {{{.paused = true, .paused_until = kNow + 20 * kHour, .threshold = 180}, 0}, "Paused until Thu 06:00",
       "Paused until Thu 06:00"},
      {{{.paused = true, .paused_until = kNow + 8 * 24 * kHour, .threshold = 180}, 0},
       "Paused until 2026-12-24 10:00", "Paused until 2026-12-24 10:00"},
      {{{.paused = true, .threshold = 180}, 0}, "Paused until resumed", "Paused"},
      {{{.quiet_reason = "the screen is locked", .threshold = 180}, 0}, "Quiet: the screen is locked", "Quiet"},
      // A pause wins over a reason to be quiet.
      {{{.paused = true, .quiet_reason = "the screen is locked", .threshold = 180}, 0}, "Paused until resumed",
       "Paused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_line(c.status, kNow), c.line);
    EXPECT_EQ(status_json(c.status, kNow)["text"], c.text) << c.line;
    EXPECT_EQ(status_json(c.status, kNow)["tooltip"], c.line);
  }
}

// Every reason the page may give, worded whole: no length is cut here (the tray cuts what it draws).
TEST_F(StatusText, WordsEachReason) {
  // Far longer than a tooltip would show, so a length limit inside reason_phrase would fail the
  // comparison.
  const std::string long_detail(1000, 'x');
  // The inhibitor rows step through what is known of the application: its name, else its id, else
  // "an application". The two repeat-limit rows hold the plural and the singular apart, and a
  // reason with no kind gives an empty phrase rather than a stray word.
  const std::pair<QuietReason, std::string> cases[] = {
      {{.kind = "call", .app_id = "zoom", .app_name = "Zoom"}, "in a call (Zoom)"},
      {{.kind = "call"}, "in a call"},
      {{.kind = "inhibitor", .app_id = "firefox", .app_name = "Firefox", .detail = "Playing video"},
       "Firefox is playing video"},
      {{.kind = "inhibitor", .app_name = "Caffeine", .detail = "Manually enabled"},
       "Caffeine keeps the screen awake (Manually enabled)"},
      {{.kind = "inhibitor", .app_id = "org.example.App"}, "org.example.App keeps the screen awake"},
      {{.kind = "inhibitor"}, "an application keeps the screen awake"},
      {{.kind = "inhibitor", .app_name = "Player", .detail = long_detail},
       "Player keeps the screen awake (" + long_detail + ")"},
      {{.kind = "fullscreen"}, "a full-screen window"},
      {{.kind = "locked"}, "the screen is locked"},
      {{.kind = "dnd"}, "Do Not Disturb"},
      {{.kind = "outside-hours", .until = kNow + 20 * kHour + 3 * kHour}, "outside working hours until Thu 09:00"},
      {{.kind = "outside-hours"}, "outside working hours"},
      {{.kind = "repeat-limit", .count = 3}, "stopped after 3 alarms"},
      {{.kind = "repeat-limit", .count = 1}, "stopped after 1 alarm"},
      {{}, ""},
  };
  for (const auto& [reason, phrase] : cases) EXPECT_EQ(reason_phrase(reason, kNow), phrase) << reason.kind;
}

// Each state as the tray, a status bar and --status say it, and the machine-readable fields beside the words.
TEST_F(StatusText, EachStateHasItsWordsAndFields) {
  // `fields` lists just the JSON members that matter to a case; members not named there are not
  // compared.
  struct Case {
    ControlStatus status;
    const char* summary;
    const char* line;
    nlohmann::json fields;
  };
  // secondsLeft is threshold less idle, 180 - 12 = 168, and null once no alarm can come: with
  // repeat off and 200 s idle the threshold is already behind. The repeat-limit row has alarm 3 of
  // 3 and is still "quiet", so a reason outranks the alarm count; the last row shows a pause
  // outranking the reason, which then reads null.
  const Case cases[] = {
      {{{.threshold = 180}, 12}, "Watching", "Watching: idle for 12 s of 3 min",
       {{"state", "watching"}, {"reason", nullptr}, {"secondsLeft", 168}, {"alarm", 0}}},
      {{{.threshold = 180, .repeat = false}, 200}, "Watching", "Watching: idle for 3 min 20 s of 3 min",
       {{"state", "watching"}, {"secondsLeft", nullptr}}},
      {{{.threshold = 180, .alarm = 2, .alarm_limit = 5}, 400}, "Alarm 2 of 5", "Alarm 2 of 5: idle for 6 min 40 s",
       {{"state", "sounding"}, {"alarm", 2}, {"alarmLimit", 5}, {"secondsLeft", nullptr}, {"class", "sounding"}}},
      {{{.threshold = 180, .alarm = 1}, 190}, "Alarm sounded 1 time", "Alarm sounded 1 time: idle for 3 min 10 s",
       {{"state", "sounding"}, {"alarm", 1}, {"alarmLimit", nullptr}}},
      {{{.threshold = 180, .reason = {.kind = "call", .app_id = "zoom", .app_name = "Zoom"}}, 0},
       "Quiet: in a call (Zoom)", "Quiet: in a call (Zoom)",
       {{"state", "quiet"}, {"reason", {{"kind", "call"}, {"appId", "zoom"}, {"appName", "Zoom"}}},
        {"quietReason", "in a call (Zoom)"}, {"text", "Quiet"}}},
      {{{.threshold = 180, .reason = {.kind = "outside-hours", .until = kNow + 23 * kHour}}, 5000},
       "Quiet: outside working hours until Thu 09:00", "Quiet: outside working hours until Thu 09:00",
       {{"state", "quiet"}, {"reason", {{"kind", "outside-hours"}, {"until", (kNow + 23 * kHour) / 1000}}}}},
      {{{.threshold = 180, .alarm = 3, .alarm_limit = 3, .reason = {.kind = "repeat-limit", .count = 3}}, 600},
       "Quiet: stopped after 3 alarms", "Quiet: stopped after 3 alarms",
       {{"state", "quiet"}, {"reason", {{"kind", "repeat-limit"}, {"count", 3}}}, {"class", "quiet"}}},
      {{{.paused = true, .threshold = 180, .reason = {.kind = "dnd"}}, 0}, "Paused", "Paused until resumed",
       {{"state", "paused"}, {"reason", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(state_summary(c.status.state, kNow), c.summary);
    EXPECT_EQ(status_line(c.status, kNow), c.line);
    const auto json = status_json(c.status, kNow);
    EXPECT_EQ(json["tooltip"], c.line);
    // A nested value such as `reason` is compared as a whole object, so it must hold exactly the
    // members listed: a call without an end has no `until`. The lookup is on a const object, which
    // does not add absent keys, so each name in `fields` must be one that status_json writes.
    for (const auto& [key, value] : c.fields.items()) EXPECT_EQ(json[key], value) << key;
  }
}

// The ellipsis counts towards the limit: the 11 characters of "eleven char" become 9 and the
// ellipsis, 10 in all, while a text of exactly 10 stays whole.
TEST(CutToFit, CutsWholeCharactersWithAnEllipsis) {
  const std::pair<std::string, std::string> cases[] = {
      {"short", "short"},
      {"exactly10!", "exactly10!"},
      {"eleven char", "eleven ch…"},
      // Three bytes a character: never cut inside one.
      {"日本語の長いアプリの理由です", "日本語の長いアプリ…"},
      {"", ""},
  };
  for (const auto& [text, cut] : cases) EXPECT_EQ(cut_to_fit(text, 10), cut) << text;
}

TEST_F(StatusText, JsonCarriesTheFiguresAndWhatStatusBarsRead) {
  const ControlStatus paused{{.paused = true, .paused_until = kNow + 4 * kHour + 30 * 60000, .threshold = 180}, 7};
  // Compares the entire object, so a member added, renamed or lost in status_json fails here. The
  // pause ends 4.5 h after kNow: 1797415200 s + 16200 s = 1797431400.
  EXPECT_EQ(status_json(paused, kNow), nlohmann::json::parse(R"({
    "state": "paused", "reason": null, "pausedUntil": "2026-12-16T14:30:00+00:00", "pausedUntilUnix": 1797431400,
    "idleSeconds": 7, "threshold": 180, "secondsLeft": null, "alarm": 0, "alarmLimit": null, "quietReason": null,
    "text": "Paused until 14:30", "tooltip": "Paused until 14:30", "class": "paused", "alt": "paused"})"));
  // A state can carry its reason as ready-made text alone; that text reaches quietReason unchanged
  // and is enough to make the state "quiet".
  const ControlStatus quiet{{.quiet_reason = "an application inhibits idle", .threshold = 60}, 0};
  auto json = status_json(quiet, kNow);
  EXPECT_EQ(json["state"], "quiet");
  EXPECT_EQ(json["quietReason"], "an application inhibits idle");
  EXPECT_EQ(json["pausedUntil"], nullptr);
  EXPECT_EQ(json["class"], "quiet");
}

// A time of day on the user's own clock, as the page writes it: 12-hour where LC_TIME counts twelve hours,
// the weekday in its language; C keeps the 24-hour clock the command line has always written.
TEST_F(StatusText, TimesOfDayFollowTheLocalesClock) {
  struct Case {
    const char* what;
    std::int64_t instant;
    const char* c;
    const char* de;
    const char* en_us;
  };
  // The 24-hour clock pads the hour ("09:05") and the 12-hour one does not ("9:05 AM"). Midnight
  // and noon are here because both read 12 on a 12-hour clock.
  const Case cases[] = {
      {"later today", kNow + 4 * kHour + 30 * 60000, "14:30", "14:30", "2:30 PM"},
      {"earlier today, one-digit hour", kNow - 55 * 60000, "09:05", "09:05", "9:05 AM"},
      {"midnight", kNow - 10 * kHour, "00:00", "00:00", "12:00 AM"},
      {"noon", kNow + 2 * kHour, "12:00", "12:00", "12:00 PM"},
      {"tomorrow", kNow + 20 * kHour, "Thu 06:00", "Do 06:00", "Thu 6:00 AM"},
      {"next Monday", kNow + 5 * 24 * kHour - kHour, "Mon 09:00", "Mo 09:00", "Mon 9:00 AM"},
      {"a week or more away", kNow + 8 * 24 * kHour, "2026-12-24 10:00", "2026-12-24 10:00", "2026-12-24 10:00 AM"},
  };
  for (const char* locale : {"C.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    // setlocale returns null for a locale that is not installed. GTEST_SKIP leaves the test at
    // once, so LC_TIME is put back first, and the locales later in the list are not tried.
    if (!std::setlocale(LC_TIME, locale)) {
      std::setlocale(LC_TIME, "C");
      GTEST_SKIP() << locale << " is not installed (scripts/setup makes it)";
    }
    // As a std::string, so that == below compares the characters and not two pointers.
    const std::string name = locale;
    for (const auto& c : cases) {
      const char* expected = name == "de_DE.UTF-8" ? c.de : name == "en_US.UTF-8" ? c.en_us : c.c;
      EXPECT_EQ(format_local_time(c.instant, kNow), expected) << c.what;
    }
    // Every surface takes its times from the one function.
    const ControlStatus paused{{.paused = true, .paused_until = cases[0].instant, .threshold = 180}, 0};
    EXPECT_EQ(status_line(paused, kNow), std::string("Paused until ") + (name == "en_US.UTF-8" ? "2:30 PM" : "14:30"));
  }
  // SetUp resets the zone but not the locale, so later tests would otherwise word their times in
  // en_US.
  std::setlocale(LC_TIME, "C");
}

// A zone with a half-hour offset shows that the minutes are kept and set off by a colon: 11:00 UTC
// is 16:30+05:30.
TEST_F(StatusText, OffsetsAreWrittenTheIsoWay) {
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  const ControlStatus paused{{.paused = true, .paused_until = kNow + kHour, .threshold = 180}, 0};
  EXPECT_EQ(status_json(paused, kNow)["pausedUntil"], "2026-12-16T16:30:00+05:30");
}

}  // namespace
}  // namespace hoonk
