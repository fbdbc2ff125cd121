// The history as CSV for a spreadsheet: a header row, one row per stretch, then one row per day. Times are
// ISO 8601 with the offset of their moment; durations in seconds, and no stretch shorter than half a second
// (it would read as a row of no length). Pure; any thread.
//
//   row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds
//   stretch,2026-12-16,active,2026-12-16T09:00:00+01:00,2026-12-16T09:45:00+01:00,2700,,,,
//   day,2026-12-16,,,,,2520,1,300,2700
#pragma once

#include <string>

#include "history/history_store.h"

namespace hoonk {

std::string history_csv(const HistoryExport& history);

}  // namespace hoonk
