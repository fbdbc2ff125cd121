#include "platform/linux/web/page_idle/page_idle_protocol.h"

#include <gtest/gtest.h>

#include <ostream>

namespace hoonk {
// Test names show the state itself rather than its bytes.
void PrintTo(const PresenceState& s, std::ostream* os) {
  *os << (s.enabled ? "on" : "off") << (s.present ? "_present" : "_absent");
  if (s.ended_at) *os << "_ended_" << s.ended_at->time_since_epoch().count();
}
}  // namespace hoonk

namespace hoonk::linux {
namespace {

using std::chrono::steady_clock;

const auto kEnd = steady_clock::time_point(std::chrono::microseconds(123'456'789));

class PresenceRoundTrip : public ::testing::TestWithParam<PresenceState> {};

TEST_P(PresenceRoundTrip, ComesBackAsSent) {
  EXPECT_EQ(presence_from_bytes(presence_to_bytes(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(States, PresenceRoundTrip,
                         ::testing::Values(PresenceState{}, PresenceState{false, false, std::nullopt},
                                           PresenceState{true, true, std::nullopt},
                                           PresenceState{true, false, kEnd},
                                           // The clock's own zero is a time, not "none".
                                           PresenceState{true, false, steady_clock::time_point{}}));

TEST(PageIdleProtocol, SetupComesBackAsSent) {
  PageIdleSetup setup{"X11 XScreenSaver", ":7"};
  EXPECT_EQ(setup_from_bytes(setup_to_bytes(setup)), setup);
}

TEST(PageIdleProtocol, RefusesBytesOfAnotherShape) {
  const std::vector<std::uint8_t> nothing;
  EXPECT_EQ(presence_from_bytes(nothing), std::nullopt);
  EXPECT_EQ(setup_from_bytes(nothing), std::nullopt);
  // A presence is no set-up, and a truncated presence is no presence.
  auto presence = presence_to_bytes({});
  EXPECT_EQ(setup_from_bytes(presence), std::nullopt);
  EXPECT_EQ(presence_from_bytes(std::span(presence).first(presence.size() - 1)), std::nullopt);
  // A set-up whose name does not end where its frame says is refused, not read past.
  auto setup = setup_to_bytes({"X11", ":0"});
  setup[3] = 'x';
  setup[4] = 'y';
  EXPECT_EQ(setup_from_bytes(setup), std::nullopt);
}

}  // namespace
}  // namespace hoonk::linux
