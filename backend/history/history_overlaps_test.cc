/*
 * Runs without_overlaps over a table of cases, each a list of stretches and the exact pieces
 * expected from it. Small builders write the stretches in seconds from one fixed instant, so a
 * case reads as a timeline. One parameterized test body serves all the cases, so a new rule is
 * covered by adding a row.
 */
#include "history/history_overlaps.h"

#include <gtest/gtest.h>

#include "history/history_test_times.h"

namespace hoonk {
namespace {

constexpr std::int64_t t0 = kMarch29 + 9 * kHour;

// Seconds become milliseconds after t0: from 15 to 58 gives a stretch of 43,000 ms. The offset is
// 0 throughout.
Stretch of(StretchState state, std::int64_t from_s, std::int64_t to_s, std::string reason = {}) {
  return {state, t0 + from_s * 1000, t0 + to_s * 1000, 0, std::move(reason)};
}
Stretch active(std::int64_t from_s, std::int64_t to_s) { return of(StretchState::Active, from_s, to_s); }
Stretch away(std::int64_t from_s, std::int64_t to_s) { return of(StretchState::Away, from_s, to_s); }
Stretch paused(std::int64_t from_s, std::int64_t to_s) { return of(StretchState::Paused, from_s, to_s); }
Stretch present(std::int64_t from_s, std::int64_t to_s, std::string reason = "call") {
  return of(StretchState::Present, from_s, to_s, std::move(reason));
}

struct OverlapCase {
  const char* what;
  std::vector<Stretch> stretches;
  std::vector<Stretch> expected;
};

// GoogleTest finds this by its name and argument types and prints the case's description where it
// would otherwise dump the bytes of the struct.
void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.what; }

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

// The comparison pins the exact pieces; the loop then checks the general rule by itself, with an
// end equal to the next start allowed. It starts at 1, so an empty result is never indexed.
TEST_P(OverlapTest, EachSecondIsInOneStretchAtMost) {
  const OverlapCase& c = GetParam();
  const std::vector<Stretch> pieces = without_overlaps(c.stretches);
  EXPECT_EQ(pieces, c.expected) << c.what;
  for (std::size_t i = 1; i < pieces.size(); ++i)
    EXPECT_LE(pieces[i - 1].end_ms, pieces[i].start_ms) << c.what << ": pieces " << i - 1 << " and " << i;
}

// In the pause case the edges fall at 0, 30, 60 and 100. The present stretch owns 0-30 and 60-100,
// and the second part becomes a piece of its own because the pause owned the time between.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OverlapTest,
    ::testing::Values(
        OverlapCase{"nothing", {}, {}},
        OverlapCase{"stretches that only touch stay as they are",
                    {active(0, 60), away(60, 300), active(300, 400)},
                    {active(0, 60), away(60, 300), active(300, 400)}},
        // As a history before this version wrote a call without input: the page's stretch at the machine
        // ran on through the back end's present one (72 s of wall time read as 115 s).
        OverlapCase{"a call inside a stretch at the machine cuts it in two",
                    {active(0, 72), present(15, 58)},
                    {active(0, 15), present(15, 58), active(58, 72)}},
        OverlapCase{"present without input from a tick before the page saw it",
                    {active(0, 100), present(99, 200), active(200, 300)},
                    {active(0, 99), present(99, 200), active(200, 300)}},
        OverlapCase{"a lock after leaving: away gives way where the lock began",
                    {away(0, 600), present(300, 3600, "locked")},
                    {away(0, 300), present(300, 3600, "locked")}},
        OverlapCase{"a pause keeps its time whatever the desktop said",
                    {present(0, 100, "fullscreen"), paused(30, 60)},
                    {present(0, 30, "fullscreen"), paused(30, 60), present(60, 100, "fullscreen")}},
        OverlapCase{"two of one kind: the first keeps the time they share",
                    {active(0, 50), active(40, 90)},
                    {active(0, 50), active(50, 90)}},
        OverlapCase{"one covered wholly goes, one of no length too",
                    {active(10, 20), present(0, 30), away(40, 40)},
                    {present(0, 30)}},
        OverlapCase{"out of order in, in order out",
                    {active(100, 200), present(0, 50, "dnd")},
                    {present(0, 50, "dnd"), active(100, 200)}}));

}  // namespace
}  // namespace hoonk
