/*
 * Keeps stretches, nags and focus minutes in an SQLite file and reads them back as day summaries,
 * one day's detail or a full export. The constructor opens the file; later calls that write, read
 * or clear first give a closed store another chance to open, then work on m_db. A batch goes in as
 * one transaction, and stored stretches come out through without_overlaps, so rows may overlap
 * where results do not. Failures to open or to write a batch end in m_status, which record() hands
 * back. A database of a later version stays open for reading while m_newer blocks changes.
 */
#include "history/history_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "base/files.h"
#include "base/quote.h"
#include "history/history_overlaps.h"
#include "history/history_schema.h"

namespace hoonk {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return quoted_path(path.string()); }

StretchState state_of(const std::string& name) {
  // A state a later version added reads as time at the machine's nearest neighbour: paused.
  return parse_stretch_state(name).value_or(StretchState::Paused);
}

// A reason of the list, or none: the file may have been written by hand or by a later version, and what the
// export writes must stay a plain word.
std::string reason_of(StretchState state, const std::string& reason) {
  // The reason is checked against the state already parsed, so a row whose unknown state was read
  // as paused loses its reason too.
  if (state != StretchState::Present) return {};
  for (std::string_view known : kPresentReasons)
    if (reason == known) return reason;
  return {};
}

// The wait after `failed` attempts in a row to open: none before the second (the next batch tries), then
// from 15 seconds, doubling, to 10 minutes.
std::int64_t open_wait_ms(int failed) {
  if (failed <= 1) return 0;
  // Two failures give 15 s, three 30 s, seven 480 s; eight would give 960 s and are cut to 600 s.
  // Limiting the shift to 6 keeps the value from overflowing however long the failures go on.
  return std::min<std::int64_t>(600'000, std::int64_t{15'000} << std::min(failed - 2, 6));
}

// Takes the group's and others' bits off `path` (never a link): `allowed` is what the owner may keep.
void keep_private(const fs::path& path, mode_t allowed) {
  // lstat looks at the link itself, while chmod would follow it to its target. Bits are only taken
  // away: with 0600 allowed, 0644 becomes 0600 and 0400 stays as it is. A path that does not exist
  // is passed over.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  if ((st.st_mode & 0777 & ~allowed) != 0) ::chmod(path.c_str(), st.st_mode & allowed);
}

}  // namespace

std::string_view not_kept_code(NotKept cause) {
  switch (cause) {
    case NotKept::DiskFull:
      return "disk-full";
    case NotKept::ReadOnly:
      return "read-only";
    case NotKept::Locked:
      return "locked";
    case NotKept::CannotOpen:
      return "cannot-open";
    case NotKept::NewerVersion:
      return "newer-version";
    case NotKept::Damaged:
      return "damaged";
  }
  // Reached only by a value that matches none of the cases above.
  return "cannot-open";
}

// Wall time, which can jump when the clock is set.
std::int64_t HistoryStore::system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Time for measuring waits: it has no relation to the date and does not jump when the clock is
// set.
std::int64_t HistoryStore::steady_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

HistoryStore::HistoryStore(fs::path file, std::shared_ptr<Console> console, NowMs now, NowMs steady)
    : m_file(std::move(file)),
      m_console(std::move(console)),
      m_now(std::move(now)),
      m_steady(std::move(steady)) {
  // A failure here counts as the first one. If the next attempt fails as well, the count becomes 2
  // and open_wait_ms asks for 15 seconds.
  open();
  if (!m_db) m_failed_opens = 1;  // the next batch tries again
}

// Records the problem but leaves m_db alone, so after a failed write the next batch goes straight
// to the database again, and a database of a later version can still be read. The words are
// compared and logged before they are moved into m_status.
void HistoryStore::stop(Problem problem) {
  // A store that keeps failing the same way says so once.
  if (m_status.recording || m_status.reason != problem.words)
    m_console->err("History is not being kept: " + problem.words);
  m_status = {false, std::move(problem.words), problem.cause};
}

// Leaves m_db set only for Check::Usable; otherwise `why` says what went wrong. For a damaged file
// m_db stays empty, so open() holds no database there while it moves the file.
HistoryStore::Check HistoryStore::open_and_check(Problem& why) {
  m_db.reset();
  auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadWriteCreate);
  if (!db) {
    why = write_problem(db.error());
    return Check::Unusable;
  }
  // Set before the first query, so that the check too waits for a lock held by another program
  // instead of failing at once.
  sqlite3_busy_timeout(db.value().handle(), kBusyTimeoutMs);
  // A small page cache: the program runs all day, and the quick check below reads the whole file once.
  (void)db.value().exec("PRAGMA cache_size = -512");
  // Damage shows in two ways: the query itself fails because the file is no database or is
  // corrupt, or it succeeds and returns a text other than "ok". Other errors, such as a lock, must
  // not count as damage, since open() moves a damaged file away.
  auto check = db.value().query_text("PRAGMA quick_check");
  if (!check) {
    const int code = db.value().last_code();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
      why = {NotKept::Damaged, check.error()};
      return Check::Damaged;
    }
    m_db = std::move(db).value();  // for write_problem's look at the failure
    why = write_problem(check.error());
    m_db.reset();
    return Check::Unusable;
  }
  if (check.value() != "ok") {
    why = {NotKept::Damaged, check.value()};
    return Check::Damaged;
  }
  m_db = std::move(db).value();
  return Check::Usable;
}

// Returns nothing: the outcome is in m_db and m_status. The order matters: folder and file modes
// first, then the check, then the version, and only after that anything that changes the database.
void HistoryStore::open() {
  if (m_file.empty()) return stop({NotKept::CannotOpen, "there is no data folder to keep it in"});
  const fs::path folder = m_file.parent_path();
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  // Only the last folder is made with mode 0700; those above it get the usual mode. EEXIST also
  // comes back when a plain file has that name, which is why the next line asks whether it is a
  // folder.
  if (!ec && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ec.assign(errno, std::generic_category());
  if (!ec && !fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec)
    return stop({NotKept::CannotOpen, "cannot make the folder " + quoted(folder) + ": " + ec.message()});
  // Private whatever the umask: SQLite gives the journal and the shared-memory index the database's own mode,
  // so the database is made before SQLite makes it.
  keep_private(folder, 0700);
  // O_EXCL makes this create the file or do nothing to one that is there. Failure is ignored,
  // because an existing file is the usual case and open_and_check reports one that cannot be
  // opened. SQLite takes the empty file as a new database.
  if (int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0)
    ::close(fd);
  // The empty suffix stands for the database itself. This covers files left by an earlier run,
  // whose modes the creation above does not touch.
  for (const char* suffix : {"", "-wal", "-shm"}) keep_private(m_file.string() + suffix, 0600);

  Problem why;
  Check check = open_and_check(why);
  if (check == Check::Damaged) {
    auto moved = move_aside(m_file);
    if (!moved)
      return stop({NotKept::Damaged,
                   m_file.filename().string() + " is damaged (" + why.words + ") and " + moved.error()});
    // The journal belongs with the file it journals; the shared-memory index is rebuilt from them.
    const fs::path wal = m_file.string() + "-wal";
    // Left in place, the old journal would lie beside the new database under the name SQLite looks
    // for.
    if (fs::exists(wal, ec)) fs::rename(wal, moved.value().string() + "-wal", ec);
    fs::remove(m_file.string() + "-shm", ec);
    m_console->err("History: " + quoted(m_file) + " is damaged (" + why.words + "); moved it to " +
                   quoted(moved.value()) + " and started a new one");
    if (int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0)
      ::close(fd);
    // `why` is filled afresh here, so the message about the damage has to be written before. The
    // new file has version 0, and migrate() below makes its tables.
    check = open_and_check(why);
  }
  if (check != Check::Usable) return stop(why);

  sqlite::Database& db = *m_db;
  // A store that could not be set up is closed, so that a later batch tries again from the start.
  auto fail = [this](Problem problem) {
    m_db.reset();
    stop(std::move(problem));
  };
  auto version = db.query_int("PRAGMA user_version");
  if (!version) return fail(write_problem(version.error()));
  // Returns before the journal mode, the migration and the pruning, each of which could change the
  // file. m_db stays set, so the loads work, while record() and clear() turn back on m_newer. The
  // span is still read because read_stretches depends on it.
  if (version.value() > kHistoryVersion) {
    m_newer = true;
    read_max_span();
    return stop({NotKept::NewerVersion, "the history was written by a newer version of Hoonk (version " +
                                            std::to_string(version.value()) +
                                            "); it is shown but not changed"});
  }
  auto mode = db.query_text("PRAGMA journal_mode = WAL");
  if (!mode) return fail(write_problem(mode.error()));
  // With a write-ahead log, NORMAL syncs at checkpoints and not at each commit: a power cut may
  // cost the last batches but does not corrupt the database.
  if (auto sync = db.exec("PRAGMA synchronous = NORMAL"); !sync) return fail(write_problem(sync.error()));
  // Has to come before read_max_span and the pruning, because a new file has no tables until the
  // migration has run.
  if (auto migrated = migrate(db); !migrated) return fail(write_problem(migrated.error()));
  read_max_span();
  prune_if_clock_is_right();
  if (!m_status.recording) {
    m_console->err("History is kept again: opened " + quoted(m_file));
    m_status = {};
  }
}

// Called first by record(), the loads and clear(), so reading can bring the store back as well as
// writing. The wait is counted from the start of the failed attempt, on the steady clock, so
// setting the wall clock neither shortens nor stretches it.
void HistoryStore::reopen_when_due() {
  if (m_db) return;
  const std::int64_t now = m_steady();
  if (now < m_next_open_ms) return;
  open();
  if (m_db) {
    m_failed_opens = 0;
    return;
  }
  ++m_failed_opens;
  m_next_open_ms = now + open_wait_ms(m_failed_opens);
}

// The most days by which a stored stretch's last day lies after its first; read_stretches looks
// that far back. An empty table gives 0, and a failed query leaves the earlier value. Needs m_db
// to be set.
void HistoryStore::read_max_span() {
  if (auto span = m_db->query_int("SELECT coalesce(max(last_day - first_day), 0) FROM stretches"))
    m_max_span_days = span.value();
}

// Deletes only when the wall clock agrees with the data: the newest entry must lie at most a day
// back and not in the future. A clock wrongly set years ahead would otherwise make the whole
// history look old enough to delete.
void HistoryStore::prune_if_clock_is_right() {
  auto newest = m_db->prepare(
      "SELECT max(m) FROM (SELECT max(end_ms) AS m FROM stretches UNION ALL SELECT max(at_ms) FROM nags "
      "UNION ALL SELECT max(minute_ms) FROM focus)");
  if (!newest) return;
  auto row = newest.value().step();
  if (!row || !row.value()) return;
  // max() over empty tables still yields a row, holding NULL.
  if (newest.value().column_is_null(0)) {
    m_pruned_ms = m_steady();  // nothing to prune
    return;
  }
  const std::int64_t last = newest.value().column_int(0), now = m_now();
  // After a week switched off, the newest entry is seven days old and the pruning at the start is
  // skipped. m_pruned_ms stays unset, so record() tries again after writing a batch, whose entries
  // then bring the newest time up to the clock.
  if (now < last || now - last > kDayMs) {
    if (!std::exchange(m_said_prune_skipped, true))
      m_console->err("History: not deleting days older than " + std::to_string(kKeptDays) + ": the clock (" +
                     format_iso8601(now, 0) + ") is " + (now < last ? "behind" : "more than a day ahead of") +
                     " the newest entry (" + format_iso8601(last, 0) + ")");
    return;
  }
  // Noted before the attempt, so a deletion that fails is also tried again only after a day and
  // not with each batch.
  m_pruned_ms = m_steady();
  if (auto done = prune(); !done)
    m_console->err("History: cannot delete days older than " + std::to_string(kKeptDays) + ": " +
                   done.error());
}

Result<void> HistoryStore::prune() {
  const std::int64_t now = m_now();
  // Today counts as a kept day: were 100 days kept and today day 1000, the cutoff would be 900 and
  // days 901 to 1000 would stay. A stretch goes by its last day, so one that reaches past the
  // cutoff stays whole.
  const DayNumber cutoff = local_day(now, system_utc_offset_minutes(now)) - kKeptDays;
  for (const char* sql : {"DELETE FROM stretches WHERE last_day <= ?1", "DELETE FROM nags WHERE day <= ?1",
                          "DELETE FROM focus WHERE day <= ?1"}) {
    auto stmt = m_db->prepare(sql);
    if (!stmt) return forward_error(stmt);
    if (auto ran = stmt.value().bind(1, cutoff).run(); !ran) return ran;
  }
  return {};
}

// Turns the last SQLite code into a cause and words for the user. Without m_db there is no code to
// ask for, and the failure counts as one to open.
HistoryStore::Problem HistoryStore::write_problem(const std::string& message) const {
  const int code = m_db ? m_db->last_code() : SQLITE_CANTOPEN;
  if (code == SQLITE_FULL) return {NotKept::DiskFull, "the disk is full"};
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    return {NotKept::Locked, "another program kept the history busy (" + message + ")"};
  const fs::path folder = m_file.parent_path();
  // Asked before the codes below, because SQLite makes its journal in this folder: one that cannot
  // be written may show up as a read-only or a cannot-open error, and the folder is the more
  // useful thing to name.
  if (::access(folder.c_str(), W_OK) != 0)
    return {NotKept::ReadOnly,
            "the folder " + quoted(folder) + " cannot be written (" + std::strerror(errno) + ")"};
  if (code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_AUTH)
    return {NotKept::ReadOnly, quoted(m_file) + " cannot be written (" + message + ")"};
  if (code == SQLITE_CANTOPEN)
    return {NotKept::CannotOpen, quoted(m_file) + " cannot be opened (" + message + ")"};
  return {NotKept::CannotOpen, quoted(m_file) + ": " + message};
}

// Writes the whole batch or reports why not; the status is the only answer. A batch that fails is
// not held here for another try.
HistoryStatus HistoryStore::record(const HistoryBatch& batch) {
  reopen_when_due();
  if (!m_db || m_newer || batch.empty()) return m_status;
  sqlite::Database& db = *m_db;
  // Widened on a copy and taken over after the commit, so a failed batch does not change how far
  // back reads look.
  std::int64_t span = m_max_span_days;
  auto write = [&]() -> Result<void> {
    // Immediate takes the write lock at once, so a database busy with another writer shows here
    // and not halfway through the rows.
    auto transaction = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
    if (!transaction) return forward_error(transaction);
    auto stretch = db.prepare(
        "INSERT INTO stretches (state, start_ms, end_ms, utc_offset, first_day, last_day, reason) VALUES (?, "
        "?, "
        "?, ?, ?, ?, ?)");
    if (!stretch) return forward_error(stretch);
    for (const Stretch& s : batch.stretches) {
      // A stretch of no length takes its first day as its last: at midnight, subtracting a
      // millisecond would put the last day before the first.
      const DayNumber first = local_day(s.start_ms, s.utc_offset);
      // An end exactly at midnight belongs to the day before.
      const DayNumber last = s.end_ms > s.start_ms ? local_day(s.end_ms - 1, s.utc_offset) : first;
      span = std::max(span, last - first);
      // Only a present stretch has a reason; none is NULL, as in the rows written before reasons were kept.
      if (s.reason.empty())
        stretch.value().bind_null(7);
      else
        stretch.value().bind(7, s.reason);
      auto ran = stretch.value()
                     .bind(1, stretch_state_name(s.state))
                     .bind(2, s.start_ms)
                     .bind(3, s.end_ms)
                     .bind(4, std::int64_t{s.utc_offset})
                     .bind(5, first)
                     .bind(6, last)
                     .run();
      if (!ran) return ran;
    }
    auto nag = db.prepare("INSERT INTO nags (at_ms, utc_offset, day) VALUES (?, ?, ?)");
    if (!nag) return forward_error(nag);
    for (const Nag& n : batch.nags)
      if (auto ran = nag.value()
                         .bind(1, n.at_ms)
                         .bind(2, std::int64_t{n.utc_offset})
                         .bind(3, local_day(n.at_ms, n.utc_offset))
                         .run();
          !ran)
        return ran;
    // A minute reported twice (a partial minute before a reload, the rest after) adds up, to a minute at
    // most.
    auto focus = db.prepare(
        "INSERT INTO focus (minute_ms, utc_offset, day, seconds) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (minute_ms) DO UPDATE SET seconds = min(60, seconds + excluded.seconds)");
    if (!focus) return forward_error(focus);
    // 40 seconds and then 30 for the same minute are stored as min(60, 70) = 60. The day and
    // offset stay those of the first report.
    for (const FocusMinute& f : batch.focus)
      if (auto ran = focus.value()
                         .bind(1, f.at_ms)
                         .bind(2, std::int64_t{f.utc_offset})
                         .bind(3, local_day(f.at_ms, f.utc_offset))
                         .bind(4, std::int64_t{f.seconds})
                         .run();
          !ran)
        return ran;
    return transaction.value().commit();
  };
  auto written = write();
  if (!written) {
    stop(write_problem(written.error()));
    return m_status;
  }
  m_max_span_days = span;
  // Reached when an earlier write failed with the database still open; after a reopening, open()
  // has already reset the status.
  if (!m_status.recording) {
    m_console->err("History is kept again");
    m_status = {};
  }
  // A start whose clock was off did not prune; nor has a run that lasts for days since.
  if (!m_pruned_ms || m_steady() - *m_pruned_ms >= kDayMs) prune_if_clock_is_right();
  return m_status;
}

// Gives the stored stretches that touch the days `from` to `to`, together with the caller's `open`
// ones, which are not filtered by day. Nothing is cut at the borders of the range, so a stretch
// may begin before `from` or end after `to`. Needs m_db to be set.
Result<std::vector<Stretch>> HistoryStore::read_stretches(DayNumber from, DayNumber to,
                                                          const std::vector<Stretch>& open) {
  auto stmt = m_db->prepare(
      "SELECT state, start_ms, end_ms, utc_offset, coalesce(reason, '') FROM stretches "
      "WHERE first_day BETWEEN ?1 AND ?2 AND last_day >= ?3 ORDER BY start_ms");
  if (!stmt) return forward_error(stmt);
  // The index is on first_day, so the range starts early enough for the longest stretch. With a
  // span of 2 and `from` 100 it starts at 98: a stretch over days 98 to 100 is found, and one over
  // 98 to 99 is dropped by the test on last_day.
  stmt.value().bind(1, from - m_max_span_days).bind(2, to).bind(3, from);
  std::vector<Stretch> stretches = open;
  auto read = stmt.value().each_row([&](const sqlite::Statement& s) {
    const StretchState state = state_of(s.column_text(0));
    stretches.push_back({state, s.column_int(1), s.column_int(2), static_cast<int>(s.column_int(3)),
                         reason_of(state, s.column_text(4))});
  });
  if (!read) return forward_error(read);
  // Every kind is read, whatever is shown: a stretch of one kind takes its time from those of the others.
  return without_overlaps(std::move(stretches));
}

Result<DaysReport> HistoryStore::load_days(DayNumber from, DayNumber to, DayNumber today,
                                           const std::vector<Stretch>& open) {
  reopen_when_due();
  // With no database the open stretches can still be summed; nags, focus and the streak are then
  // empty.
  if (!m_db) return DaysReport{summarize_days(from, to, without_overlaps(open), {}, {}), 0};
  auto stretches = read_stretches(from, to, open);
  if (!stretches) return forward_error(stretches);
  // Nags and focus are summed per day by the database; each day's sum stands in as one entry at its midnight.
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  auto nag_counts = m_db->prepare("SELECT day, count(*) FROM nags WHERE day BETWEEN ? AND ? GROUP BY day");
  if (!nag_counts) return forward_error(nag_counts);
  auto read = nag_counts.value().bind(1, from).bind(2, to).each_row([&](const sqlite::Statement& row) {
    const DayNumber day = row.column_int(0);
    // Midnight at offset 0, stored with offset 0, falls on the same day number again, so the entry
    // counts for the day in the row whatever offset the nag was written with.
    for (std::int64_t n = row.column_int(1); n > 0; --n) nags.push_back({day_start_ms(day, 0), 0});
  });
  if (!read) return forward_error(read);
  auto focus_sums =
      m_db->prepare("SELECT day, sum(seconds) FROM focus WHERE day BETWEEN ? AND ? GROUP BY day");
  if (!focus_sums) return forward_error(focus_sums);
  read = focus_sums.value().bind(1, from).bind(2, to).each_row([&](const sqlite::Statement& row) {
    focus.push_back({day_start_ms(row.column_int(0), 0), 0, static_cast<int>(row.column_int(1))});
  });
  if (!read) return forward_error(read);

  // Walks back from today one day at a time, only as far as the run goes: each look is one index probe.
  auto has_focus = m_db->prepare("SELECT EXISTS (SELECT 1 FROM focus WHERE day = ? AND seconds > 0)");
  if (!has_focus) return forward_error(has_focus);
  std::vector<DayNumber> with_focus;
  // With focus on days 1000, 999 and 997 and today 1000, it looks at 1000, 999 and 998 and stops
  // there, leaving a list of two. The range asked for does not limit the walk.
  for (DayNumber day = today;; --day) {
    // SQLite does not accept new bindings on a statement that has been stepped until it is reset.
    has_focus.value().reset();
    auto row = has_focus.value().bind(1, day).step();
    if (!row) return forward_error(row);
    if (has_focus.value().column_int(0))
      with_focus.push_back(day);
    else if (day != today)
      break;  // today may have none yet; any other day without focus ends the run
  }
  return DaysReport{summarize_days(from, to, stretches.value(), nags, focus),
                    focus_streak(with_focus, today)};
}

Result<DayDetail> HistoryStore::load_day(DayNumber day, const std::vector<Stretch>& open) {
  DayDetail detail;
  reopen_when_due();
  if (!m_db) {
    detail.stretches = without_overlaps(open);
    return detail;
  }
  auto stretches = read_stretches(day, day, open);
  if (!stretches) return forward_error(stretches);
  detail.stretches = std::move(stretches).value();
  auto nags = m_db->prepare("SELECT at_ms, utc_offset FROM nags WHERE day = ? ORDER BY at_ms");
  if (!nags) return forward_error(nags);
  auto read = nags.value().bind(1, day).each_row([&](const sqlite::Statement& row) {
    detail.nags.push_back({row.column_int(0), static_cast<int>(row.column_int(1))});
  });
  if (!read) return forward_error(read);
  return detail;
}

// Exports what is stored; stretches still open are not passed in. The days run from the earliest
// to the latest found in any of the three tables.
Result<HistoryExport> HistoryStore::load_all() {
  HistoryExport all;
  reopen_when_due();
  if (!m_db) return all;
  auto range = m_db->prepare(
      "SELECT min(low), max(high) FROM (SELECT min(first_day) AS low, max(last_day) AS high FROM stretches "
      "UNION ALL SELECT min(day), max(day) FROM nags UNION ALL SELECT min(day), max(day) FROM focus)");
  if (!range) return forward_error(range);
  auto row = range.value().step();
  if (!row) return forward_error(row);
  // min() skips NULL, so one empty table does no harm; NULL here means that all three are empty.
  if (!row.value() || range.value().column_is_null(0)) return all;
  const DayNumber from = range.value().column_int(0), to = range.value().column_int(1);

  auto stretches = read_stretches(from, to);
  if (!stretches) return forward_error(stretches);
  all.stretches = std::move(stretches).value();
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  auto nag_rows = m_db->prepare("SELECT at_ms, utc_offset FROM nags");
  if (!nag_rows) return forward_error(nag_rows);
  auto read = nag_rows.value().each_row([&](const sqlite::Statement& r) {
    nags.push_back({r.column_int(0), static_cast<int>(r.column_int(1))});
  });
  if (!read) return forward_error(read);
  auto focus_rows = m_db->prepare("SELECT minute_ms, utc_offset, seconds FROM focus");
  if (!focus_rows) return forward_error(focus_rows);
  read = focus_rows.value().each_row([&](const sqlite::Statement& r) {
    focus.push_back({r.column_int(0), static_cast<int>(r.column_int(1)), static_cast<int>(r.column_int(2))});
  });
  if (!read) return forward_error(read);
  // One flag for each day: days 10 to 12 need three, and day 11 is at index 1.
  std::vector<bool> covered(static_cast<std::size_t>(to - from + 1), false);
  // The days are worked out from the times here, but `from` and `to` come from the stored day
  // columns. The range test keeps the index within the vector should a row's two disagree.
  for (const Stretch& s : all.stretches)
    for (const DayPiece& piece : split_by_local_day(s.start_ms, s.end_ms, s.utc_offset))
      if (piece.day >= from && piece.day <= to) covered[static_cast<std::size_t>(piece.day - from)] = true;
  // Days in a gap, with no stretch, focus or nag, are left out of the export.
  for (const DaySummary& day : summarize_days(from, to, all.stretches, nags, focus))
    if (covered[static_cast<std::size_t>(day.day - from)] || day.focus_seconds > 0 || day.nags > 0)
      all.days.push_back(day);
  return all;
}

Result<void> HistoryStore::clear() {
  reopen_when_due();
  // Tested before m_db, which is set in this case too. open() sets m_newer and the reason
  // together, so there is a reason to read.
  if (m_newer) return make_error(*m_status.reason);
  if (!m_db) return make_error(m_status.reason.value_or("there is no history"));
  {
    // The block ends the transaction before VACUUM, which SQLite refuses to run inside one. An
    // error up to the commit goes to the caller and leaves m_status as it was.
    auto transaction = sqlite::Transaction::begin(*m_db, sqlite::Transaction::Kind::Immediate);
    if (!transaction) return make_error(write_problem(transaction.error()).words);
    if (auto done = m_db->exec("DELETE FROM stretches; DELETE FROM nags; DELETE FROM focus;"); !done)
      return make_error(write_problem(done.error()).words);
    if (auto done = transaction.value().commit(); !done) return make_error(write_problem(done.error()).words);
  }
  // No stretches are left, so no look back is needed; record() widens the span again.
  m_max_span_days = 0;
  // The deleted rows stay in free pages and in the journal until the file is rewritten.
  if (auto done = m_db->exec("VACUUM"); !done)
    m_console->err("History: cannot compact the file after clearing: " + done.error());
  (void)m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // The entries were gone with the commit, so a failure to compact the file is logged but does not
  // make the clearing fail.
  return {};
}

}  // namespace hoonk
