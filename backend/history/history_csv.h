// The history as CSV for a spreadsheet: a header row, one row per stretch, then one row per day. Times are
// ISO 8601 with the offset of their moment; durations in seconds, and no stretch shorter than half a second
// (it would read as a row of no length). Pure; any thread.
//
// No two stretch rows cover the same time. A present stretch's `reason` says why the user counted as present
// without input (call, inhibitor, fullscreen, locked, dnd; empty where the history did not keep one); a day's
// `presentSeconds` is that time in all. Columns are only ever added at the end.
//
//   row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,reason
//   stretch,2026-12-16,active,2026-12-16T09:00:00+01:00,2026-12-16T09:45:00+01:00,2700,,,,,,
//   stretch,2026-12-16,present,2026-12-16T09:45:00+01:00,2026-12-16T10:25:00+01:00,2400,,,,,,call
//   day,2026-12-16,,,,,2520,1,300,2700,2400,
#pragma once

#include <string>

#include "history/history_store.h"

namespace hoonk {

std::string history_csv(const HistoryExport& history);

}  // namespace hoonk
