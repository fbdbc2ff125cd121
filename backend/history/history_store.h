// The history database, <data folder>/hoonk/history.sqlite3: opening it (mending what can be mended), writing
// batches, reading day sums and a day's stretches, exporting and clearing. It never throws and never stops
// the program: a database that cannot be used leaves the store not recording, with the reason in status()
// and one line on standard error.
//
// - A file that is not a database, or fails SQLite's quick check, is moved aside
//   (history.sqlite3.bad-<UTC time>) and a new one is started.
// - A folder that cannot be written or a full disk stops recording; a later write that works resumes it.
// - A store that could not open (a data folder missing or not mounted yet) tries again at the next batch,
//   then less and less often, and says when it opens.
// - A database of a later version is read as far as this one understands it and never written.
// - Several programs may use one file at once: WAL journal, and a busy timeout for their writes.
// - It is private: the folder is 0700 and the database, its journal and its shared-memory index 0600,
//   whatever the umask; looser ones are tightened when the store opens.
//
// Rows older than kKeptDays days are deleted when the store opens (and once a day while it runs), but only
// while the clock looks right: neither behind the newest row nor more than a day ahead of it. A clock set far
// ahead must not delete the history for good.
//
// Threads: one thread at a time (the history worker's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/result.h"
#include "history/history_entry.h"
#include "history/history_summary.h"
#include "history/sqlite.h"

namespace hoonk {

inline constexpr std::int64_t kKeptDays = 400;
// How long a write waits for another program's write to finish.
inline constexpr int kBusyTimeoutMs = 5000;

// Why the history is not being kept, for the page to put in the user's words.
enum class NotKept { DiskFull, ReadOnly, Locked, CannotOpen, NewerVersion, Damaged };
// "disk-full", "read-only", "locked", "cannot-open", "newer-version", "damaged".
std::string_view not_kept_code(NotKept cause);

struct HistoryStatus {
  bool recording = true;
  std::optional<std::string> reason;  // why not, in English for the console
  std::optional<NotKept> cause;       // why not, as a code
  bool operator==(const HistoryStatus&) const = default;
};

struct DaysReport {
  std::vector<DaySummary> days;
  std::int64_t streak = 0;
};

struct DayDetail {
  std::vector<Stretch> stretches;  // every stretch that covers part of the day, by start, none overlapping
  std::vector<Nag> nags;
};

struct HistoryExport {
  std::vector<Stretch> stretches;  // all of them, by start, none overlapping
  std::vector<DaySummary> days;    // the days that have anything, in order
};

class HistoryStore {
 public:
  using NowMs = std::function<std::int64_t()>;

  // Opens (or creates) `file`, migrates it and prunes old rows. `now` is the wall clock; `steady` a clock
  // that only goes forward, for the waits between attempts to open.
  HistoryStore(std::filesystem::path file, std::shared_ptr<Console> console, NowMs now = &system_now_ms,
               NowMs steady = &steady_now_ms);

  static std::int64_t system_now_ms();
  static std::int64_t steady_now_ms();

  const HistoryStatus& status() const { return m_status; }
  const std::filesystem::path& file() const { return m_file; }

  // Writes the batch in one transaction; the status says whether it was kept. A store that is not open
  // tries to open first, unless it tried a short while ago.
  HistoryStatus record(const HistoryBatch& batch);

  // `open` holds the stretch of presence under way, which the back end writes once it ends, so that the
  // view counts it already; empty when there is none.
  Result<DaysReport> load_days(DayNumber from, DayNumber to, DayNumber today,
                               const std::vector<Stretch>& open = {});
  Result<DayDetail> load_day(DayNumber day, const std::vector<Stretch>& open = {});
  Result<HistoryExport> load_all();
  // Deletes every row and compacts the file, so that what was cleared is gone from the disk too.
  Result<void> clear();

 private:
  struct Problem {
    NotKept cause;
    std::string words;
  };
  enum class Check { Usable, Damaged, Unusable };
  Check open_and_check(Problem& why);
  void open();
  // Opens a store that is not open, once its wait since the last attempt is over.
  void reopen_when_due();
  void prune_if_clock_is_right();
  Result<void> prune();
  void read_max_span();
  void stop(Problem problem);
  Problem write_problem(const std::string& message) const;
  // The stretches that cover part of the days, with `open` among them, none overlapping another.
  Result<std::vector<Stretch>> read_stretches(DayNumber from, DayNumber to,
                                              const std::vector<Stretch>& open = {});

  const std::filesystem::path m_file;
  const std::shared_ptr<Console> m_console;
  const NowMs m_now;
  const NowMs m_steady;
  std::optional<sqlite::Database> m_db;
  int m_failed_opens = 0;                   // in a row
  std::int64_t m_next_open_ms = 0;          // on the steady clock
  std::optional<std::int64_t> m_pruned_ms;  // on the steady clock
  bool m_said_prune_skipped = false;
  HistoryStatus m_status;
  bool m_newer = false;  // a later version's database: read only
  // The most local midnights one stored stretch crosses, so that a day's stretches are an index range.
  std::int64_t m_max_span_days = 0;
};

}  // namespace hoonk
