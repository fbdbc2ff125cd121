#include "commands/presence_report.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

using K = PresenceKind;

TEST(PresenceReportTest, OneLineSaysTheReasonThatSaysMost) {
  struct Case {
    std::vector<PresenceReason> reasons;
    std::string expected;
  };
  const Case cases[] = {
      {{{K::Call, "zoom", "Zoom", ""}}, "in a call (Zoom)"},
      {{{K::Call, "", "", ""}}, "in a call"},
      {{{K::Inhibitor, "firefox", "Firefox", "Playing video"}}, "Firefox is playing video"},
      {{{K::Inhibitor, "caffeine", "Caffeine", "Manually enabled"}},
       "Caffeine keeps the screen awake (Manually enabled)"},
      {{{K::Inhibitor, "org.example.App", "", ""}}, "org.example.App keeps the screen awake"},
      {{{K::Inhibitor, "", "", ""}}, "an application keeps the screen awake"},
      {{{K::FullScreen}}, "a full-screen window"},
      {{{K::FullScreen, "org.example.Film", "", ""}}, "a full-screen window (org.example.Film)"},
      {{{K::FullScreen, "mpv", "mpv Media Player", ""}}, "a full-screen window (mpv Media Player)"},
      {{{K::DoNotDisturb}}, "Do Not Disturb"},
      // Several at once: the lock first, then a call, then a named application over an anonymous one.
      {{{K::FullScreen}, {K::Call, "zoom", "Zoom", ""}, {K::Locked}}, "the screen is locked"},
      {{{K::DoNotDisturb}, {K::FullScreen}, {K::Call, "zoom", "Zoom", ""}}, "in a call (Zoom)"},
      {{{K::Inhibitor, "", "", ""}, {K::Inhibitor, "mpv", "mpv", "Playing"}}, "mpv is playing"},
  };
  for (const Case& c : cases) {
    PresenceReport report{true, c.reasons, {}, false};
    EXPECT_EQ(quiet_reason_phrase(report), c.expected);
  }
  EXPECT_EQ(quiet_reason_phrase(PresenceReport{}), "") << "not quiet: no line";
}

TEST(PresenceReportTest, MessageLeavesOutWhatTheDesktopDidNotSay) {
  PresenceReport report{true,
                        {{K::Inhibitor, "org.mozilla.firefox", "Firefox", "Playing video"}, {K::FullScreen}},
                        {{"org.mozilla.firefox", "Firefox"}},
                        true};
  EXPECT_EQ(presence_json(report), json::parse(R"({
    "quiet": true,
    "reasons": [{"kind": "inhibitor", "appId": "org.mozilla.firefox", "appName": "Firefox",
                 "detail": "Playing video"},
                {"kind": "fullscreen"}],
    "seen": [{"id": "org.mozilla.firefox", "name": "Firefox"}],
    "idleHiddenByInhibitors": true})"));
}

}  // namespace
}  // namespace hoonk
