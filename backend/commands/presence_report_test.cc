/*
 * Checks the JSON built from a report by comparing parsed values, so key order and spacing do not
 * matter, while a missing or extra key fails.
 */
#include "commands/presence_report.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

using K = PresenceKind;

TEST(PresenceReportTest, MessageLeavesOutWhatTheDesktopDidNotSay) {
  // The second reason sets only its kind; its id, name and detail stay empty, so the expected
  // object has no keys for them.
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
