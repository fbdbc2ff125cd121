// The history database, <data folder>/hoonk/history.sqlite3: opening it (mending what can be mended), writing
// batches, reading day sums and a day's stretches, exporting and clearing. It never throws and never stops
// the program: a database that cannot be used leaves the store not recording, with the reason in status()
// and one line on standard error.
//
// - A file that is not a database, or fails SQLite's quick check, is moved aside
//   (history.sqlite3.bad-<UTC time>) and a new one is started.
// - A folder that cannot be written or a full disk stops recording; a later write that works resumes it.
// - A database of a later version is read as far as this one understands it and never written.
// - Several programs may use one file at once: WAL journal, and a busy timeout for their writes.
//
// Rows older than kKeptDays days are deleted when the store opens.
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

struct HistoryStatus {
  bool recording = true;
  std::optional<std::string> reason;  // why not, in words for the user
  bool operator==(const HistoryStatus&) const = default;
};

struct DaysReport {
  std::vector<DaySummary> days;
  std::int64_t streak = 0;
};

struct DayDetail {
  std::vector<Stretch> stretches;  // every stretch that covers part of the day, by start
  std::vector<Nag> nags;
};

struct HistoryExport {
  std::vector<Stretch> stretches;  // all of them, by start
  std::vector<DaySummary> days;    // the days that have anything, in order
};

class HistoryStore {
 public:
  using NowMs = std::function<std::int64_t()>;

  // Opens (or creates) `file`, migrates it and prunes old rows.
  HistoryStore(std::filesystem::path file, std::shared_ptr<Console> console, NowMs now = &system_now_ms);

  static std::int64_t system_now_ms();

  const HistoryStatus& status() const { return m_status; }
  const std::filesystem::path& file() const { return m_file; }

  // Writes the batch in one transaction; the status says whether it was kept.
  HistoryStatus record(const HistoryBatch& batch);

  Result<DaysReport> load_days(DayNumber from, DayNumber to, DayNumber today);
  Result<DayDetail> load_day(DayNumber day);
  Result<HistoryExport> load_all();
  // Deletes every row and compacts the file, so that what was cleared is gone from the disk too.
  Result<void> clear();

 private:
  enum class Check { Usable, Damaged, Unusable };
  Check open_and_check(std::string& why);
  void open();
  void prune();
  void stop(std::string reason);
  std::string write_problem(const std::string& message) const;
  Result<std::vector<Stretch>> read_stretches(DayNumber from, DayNumber to, bool active_and_away_only);

  const std::filesystem::path m_file;
  const std::shared_ptr<Console> m_console;
  const NowMs m_now;
  std::optional<sqlite::Database> m_db;
  HistoryStatus m_status;
  bool m_newer = false;  // a later version's database: read only
  // The most local midnights one stored stretch crosses, so that a day's stretches are an index range.
  std::int64_t m_max_span_days = 0;
};

}  // namespace hoonk
