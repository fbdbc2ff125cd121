#include "history/history_csv.h"

namespace hoonk {

std::string history_csv(const HistoryExport& history) {
  // Every field is a date, a time, a number, a state name or a reason of our own list: nothing needs quoting.
  std::string csv =
      "row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,"
      "reason\r\n";
  for (const Stretch& s : history.stretches) {
    // A row of no length says nothing a reader could use, and reads as a fault.
    const std::int64_t seconds = (s.end_ms - s.start_ms + 500) / 1000;
    if (seconds <= 0) continue;
    csv += "stretch," + format_date(local_day(s.start_ms, s.utc_offset)) + "," +
           std::string(stretch_state_name(s.state)) + "," + format_iso8601(s.start_ms, s.utc_offset) + "," +
           format_iso8601(s.end_ms, s.utc_offset) + "," + std::to_string(seconds) + ",,,,,," + s.reason +
           "\r\n";
  }
  for (const DaySummary& d : history.days) {
    csv += "day," + format_date(d.day) + ",,,,," + std::to_string(d.focus_seconds) + "," +
           std::to_string(d.nags) + "," + std::to_string(d.away_seconds) + "," +
           std::to_string(d.longest_active_seconds) + "," + std::to_string(d.present_total_seconds()) +
           ",\r\n";
  }
  return csv;
}

}  // namespace hoonk
