/*
 * Builds one DaySummary per local day from stretches, nags and focus minutes. The result is laid
 * out first, so a day's slot is its distance from `from`, and each entry then finds its slot
 * through the UTC offset it carries. Away and present time add up in milliseconds before rounding,
 * while active pieces are gathered per day and merged into runs. focus_streak stands apart and
 * works on day numbers alone.
 */
#include "history/history_summary.h"

#include <algorithm>
#include <map>

namespace hoonk {

std::vector<DaySummary> summarize_days(DayNumber from, DayNumber to, const std::vector<Stretch>& stretches,
                                       const std::vector<Nag>& nags, const std::vector<FocusMinute>& focus) {
  std::vector<DaySummary> days;
  if (to < from) return days;
  for (DayNumber day = from; day <= to; ++day) days.push_back({.day = day});
  // The pointer is into `days`, which must not grow after this point. Days outside the range give
  // null, which callers use to skip an entry.
  auto at = [&](DayNumber day) -> DaySummary* {
    return day < from || day > to ? nullptr : &days[static_cast<std::size_t>(day - from)];
  };

  std::vector<std::int64_t> away_ms(days.size(), 0);
  std::vector<std::map<std::string, std::int64_t>> present_ms(days.size());
  std::map<DayNumber, std::vector<DayPiece>> active;
  for (const Stretch& s : stretches) {
    if (s.state == StretchState::Paused) continue;
    for (const DayPiece& piece : split_by_local_day(s.start_ms, s.end_ms, s.utc_offset)) {
      if (!at(piece.day)) continue;
      const auto i = static_cast<std::size_t>(piece.day - from);
      if (s.state == StretchState::Away)
        away_ms[i] += piece.end_ms - piece.start_ms;
      else if (s.state == StretchState::Present)
        present_ms[i][s.reason] += piece.end_ms - piece.start_ms;
      else
        active[piece.day].push_back(piece);
    }
  }
  // Rounding comes after the sum: two pieces of 400 ms make 800 ms, which becomes 1 s, where
  // rounding each would give 0.
  for (std::size_t i = 0; i < days.size(); ++i) {
    days[i].away_seconds = (away_ms[i] + 500) / 1000;
    for (const auto& [reason, ms] : present_ms[i])
      if (const std::int64_t seconds = (ms + 500) / 1000; seconds > 0)
        days[i].present_seconds[reason] = seconds;
  }

  for (auto& [day, pieces] : active) {
    std::sort(pieces.begin(), pieces.end(),
              [](const DayPiece& a, const DayPiece& b) { return a.start_ms < b.start_ms; });
    // front() needs a piece to exist, and it does: a day enters `active` only when one is pushed.
    std::int64_t longest = 0, run_start = pieces.front().start_ms, run_end = pieces.front().end_ms;
    for (const DayPiece& piece : pieces) {
      // Strictly later, so 8:00-9:00 and 9:00-10:00 stay one run of 7200 s.
      if (piece.start_ms > run_end) {
        longest = std::max(longest, run_end - run_start);
        run_start = piece.start_ms;
      }
      run_end = std::max(run_end, piece.end_ms);
    }
    longest = std::max(longest, run_end - run_start);
    at(day)->longest_active_seconds = (longest + 500) / 1000;
  }

  for (const Nag& nag : nags)
    if (DaySummary* d = at(local_day(nag.at_ms, nag.utc_offset))) ++d->nags;
  for (const FocusMinute& minute : focus)
    if (DaySummary* d = at(local_day(minute.at_ms, minute.utc_offset))) d->focus_seconds += minute.seconds;
  return days;
}

std::int64_t DaySummary::present_total_seconds() const {
  std::int64_t total = 0;
  for (const auto& [reason, seconds] : present_seconds) total += seconds;
  return total;
}

std::int64_t focus_streak(std::vector<DayNumber> days_with_focus, DayNumber today) {
  std::sort(days_with_focus.begin(), days_with_focus.end(), std::greater<>());
  // A repeated day would end the count below, because `expected` has already moved on.
  days_with_focus.erase(std::unique(days_with_focus.begin(), days_with_focus.end()), days_with_focus.end());
  auto it =
      std::find_if(days_with_focus.begin(), days_with_focus.end(), [&](DayNumber d) { return d <= today; });
  if (it == days_with_focus.end() || *it < today - 1) return 0;
  std::int64_t streak = 0;
  for (DayNumber expected = *it; it != days_with_focus.end() && *it == expected; ++it, --expected) ++streak;
  return streak;
}

}  // namespace hoonk
