// The page's road to its history: record_history, get_history_status, load_history_days, load_history_day,
// export_history and clear_history. They answer the app's own page only, as every command of the back end
// does (the shell refuses other origins before they get here). The database work runs on the history worker;
// the reply comes back on the main thread. Main thread.
//
//   record_history {entries, last?}     -> {recording: true, refused: [{index, reason}]}: every entry but the
//                                          refused ones is written; an error when nothing could be written
//                                          (the page keeps its entries for another try); {recording: false,
//                                          reason: "off"} while the user keeps no history
//   get_history_status {}               -> {kept, reason}: reason null, "off", "disk-full", "read-only",
//                                          "locked", "cannot-open", "newer-version" or "damaged"; the page
//                                          also hears it as the message `history-status` on every change
//   load_history_days {from, to, today} -> {recording, reason, streak, days: [{date, focusSeconds, nags,
//                                          awaySeconds, longestActiveSeconds, presentSeconds: {call: s,
//                                          ...}}]}: reason as get_history_status's; presentSeconds by reason
//                                          (history_entry.h's kPresentReasons, "unknown" for time kept before
//                                          reasons were), only those with time
//   load_history_day {date}             -> {date, stretches: [{state, start, end, utcOffset, reason?}], nags:
//                                          [{at, utcOffset}]}: stretches by start, none overlapping; a
//                                          present one has `reason` (null where none was kept)
// Both count the stretch of presence under way up to now. After every write that changed the history, and
// when a stretch of presence begins, the page hears `history-changed` (no payload).
//   export_history {}                   -> {path}, or null when the user cancelled the save dialog
//   clear_history {}                    -> {}
#pragma once

#include <functional>
#include <string_view>

#include "history/history.h"
#include "shell/desktop.h"
#include "shell/invoke.h"

namespace hoonk {

// The desktop's save dialog, as the platform shows it for the calling window.
using ChooseFile = std::function<void(const FileDialogOptions&, FileDialogDone)>;

// The longest range load_history_days reads at once.
inline constexpr std::int64_t kMaxDaysPerLoad = 1000;

// The back end's message to the page on the way out: send what you hold, with `last`.
inline constexpr char kFlushHistoryMessage[] = "flush-history";
// The back end's message to the page when the history starts or stops being kept: {kept, reason}.
inline constexpr char kHistoryStatusMessage[] = "history-status";
// The back end's message to the page when what the history holds changed: the history view reads again.
inline constexpr char kHistoryChangedMessage[] = "history-changed";

// Takes `responder` and answers it (now or later) when `cmd` is one of the history's commands and returns
// true; returns false and leaves `responder` alone otherwise.
bool run_history_command(std::string_view cmd, const json& args, History& history,
                         const ChooseFile& choose_file, Responder& responder);

}  // namespace hoonk
