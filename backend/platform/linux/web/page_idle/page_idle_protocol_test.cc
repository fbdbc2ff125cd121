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

struct Sink {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, Sink>;
VariantPtr own(GVariant* v) { return VariantPtr(g_variant_ref_sink(v)); }

const auto kEnd = steady_clock::time_point(std::chrono::microseconds(123'456'789));

class PresenceRoundTrip : public ::testing::TestWithParam<PresenceState> {};

TEST_P(PresenceRoundTrip, ComesBackAsSent) {
  auto value = own(presence_to_variant(GetParam()));
  EXPECT_EQ(presence_from_variant(value.get()), GetParam());

  PageIdleSetup setup{"hoonk://localhost", "X11 XScreenSaver", ":7", GetParam()};
  auto packed = own(setup_to_variant(setup));
  EXPECT_EQ(setup_from_variant(packed.get()), setup);
}

INSTANTIATE_TEST_SUITE_P(States, PresenceRoundTrip,
                         ::testing::Values(PresenceState{}, PresenceState{false, false, std::nullopt},
                                           PresenceState{true, true, std::nullopt},
                                           PresenceState{true, false, kEnd},
                                           // The clock's own zero is a time, not "none".
                                           PresenceState{true, false, steady_clock::time_point{}}));

TEST(PageIdleProtocol, RefusesValuesOfAnotherShape) {
  EXPECT_EQ(presence_from_variant(nullptr), std::nullopt);
  EXPECT_EQ(setup_from_variant(nullptr), std::nullopt);
  auto wrong_presence = own(g_variant_new("(bb)", TRUE, FALSE));
  EXPECT_EQ(presence_from_variant(wrong_presence.get()), std::nullopt);
  auto presence = own(presence_to_variant({}));
  EXPECT_EQ(setup_from_variant(presence.get()), std::nullopt);
}

}  // namespace
}  // namespace hoonk::linux
