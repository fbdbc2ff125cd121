// Day sums from what the history holds: focus time, alarms, time away and the longest stretch at the machine
// per local day, and the streak of days with focus. A stretch that crosses local midnight counts on each day
// for the part it covers there. Pure; any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/local_day.h"

namespace hoonk {

struct DaySummary {
  DayNumber day = 0;
  std::int64_t focus_seconds = 0;
  std::int64_t nags = 0;
  std::int64_t away_seconds = 0;
  std::int64_t longest_active_seconds = 0;
  // Time present without input, by reason (history_entry.h's kPresentReasons; "" for a stretch that has
  // none); only reasons with time are listed.
  std::map<std::string, std::int64_t> present_seconds;
  std::int64_t present_total_seconds() const;
  bool operator==(const DaySummary&) const = default;
};

// One summary per day from `from` to `to` inclusive (zero-filled). Entries outside those days are ignored.
// Active stretches that touch (one ends where the next starts, as around a restart) count as one. The
// stretches must not overlap (history_overlaps.h), or time is counted twice.
std::vector<DaySummary> summarize_days(DayNumber from, DayNumber to, const std::vector<Stretch>& stretches,
                                       const std::vector<Nag>& nags, const std::vector<FocusMinute>& focus);

// Consecutive days with focus ending `today`, or ending the day before while `today` has none yet.
// `days_with_focus` in any order.
std::int64_t focus_streak(std::vector<DayNumber> days_with_focus, DayNumber today);

}  // namespace hoonk
