#include "history/history_store.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "history/history_schema.h"
#include "settings/settings_file.h"

namespace hoonk {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

StretchState state_of(const std::string& name) {
  // A state a later version added reads as time at the machine's nearest neighbour: paused.
  return parse_stretch_state(name).value_or(StretchState::Paused);
}

}  // namespace

std::int64_t HistoryStore::system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

HistoryStore::HistoryStore(fs::path file, std::shared_ptr<Console> console, NowMs now)
    : m_file(std::move(file)), m_console(std::move(console)), m_now(std::move(now)) {
  open();
}

void HistoryStore::stop(std::string reason) {
  m_console->err("History is not being kept: " + reason);
  m_status = {false, std::move(reason)};
}

HistoryStore::Check HistoryStore::open_and_check(std::string& why) {
  m_db.reset();
  auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadWriteCreate);
  if (!db) {
    why = write_problem(db.error());
    return Check::Unusable;
  }
  sqlite3_busy_timeout(db.value().handle(), kBusyTimeoutMs);
  // A small page cache: the program runs all day, and the quick check below reads the whole file once.
  (void)db.value().exec("PRAGMA cache_size = -512");
  auto check = db.value().query_text("PRAGMA quick_check");
  if (!check) {
    const int code = db.value().last_code();
    why = check.error();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return Check::Damaged;
    why = write_problem(why);
    return Check::Unusable;
  }
  if (check.value() != "ok") {
    why = check.value();
    return Check::Damaged;
  }
  m_db = std::move(db).value();
  return Check::Usable;
}

void HistoryStore::open() {
  if (m_file.empty()) return stop("there is no data folder to keep it in");
  std::error_code ec;
  fs::create_directories(m_file.parent_path(), ec);
  if (ec) return stop("cannot make the folder " + quoted(m_file.parent_path()) + ": " + ec.message());

  std::string why;
  Check check = open_and_check(why);
  if (check == Check::Damaged) {
    auto moved = move_aside(m_file);
    if (!moved) return stop(m_file.filename().string() + " is damaged (" + why + ") and " + moved.error());
    // The journal belongs with the file it journals; the shared-memory index is rebuilt from them.
    const fs::path wal = m_file.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, moved.value().string() + "-wal", ec);
    fs::remove(m_file.string() + "-shm", ec);
    m_console->err("History: " + quoted(m_file) + " is damaged (" + why + "); moved it to " +
                   quoted(moved.value()) + " and started a new one");
    check = open_and_check(why);
  }
  if (check != Check::Usable) return stop(why);

  sqlite::Database& db = *m_db;
  auto version = db.query_int("PRAGMA user_version");
  if (!version) return stop(write_problem(version.error()));
  if (version.value() > kHistoryVersion) {
    m_newer = true;
    return stop("the history was written by a newer version of Hoonk (version " +
                std::to_string(version.value()) + "); it is shown but not changed");
  }
  auto mode = db.query_text("PRAGMA journal_mode = WAL");
  if (!mode) return stop(write_problem(mode.error()));
  if (auto sync = db.exec("PRAGMA synchronous = NORMAL"); !sync) return stop(write_problem(sync.error()));
  if (auto migrated = migrate(db); !migrated) return stop(write_problem(migrated.error()));
  prune();
  if (auto span = db.query_int("SELECT coalesce(max(last_day - first_day), 0) FROM stretches"))
    m_max_span_days = span.value();
}

void HistoryStore::prune() {
  const std::int64_t now = m_now();
  const DayNumber cutoff = local_day(now, system_utc_offset_minutes(now)) - kKeptDays;
  auto done = [&]() -> Result<void> {
    for (const char* sql : {"DELETE FROM stretches WHERE last_day <= ?1", "DELETE FROM nags WHERE day <= ?1",
                            "DELETE FROM focus WHERE day <= ?1"}) {
      auto stmt = m_db->prepare(sql);
      if (!stmt) return forward_error(stmt);
      if (auto ran = stmt.value().bind(1, cutoff).run(); !ran) return ran;
    }
    return {};
  }();
  if (!done)
    m_console->err("History: cannot delete days older than " + std::to_string(kKeptDays) + ": " +
                   done.error());
}

std::string HistoryStore::write_problem(const std::string& message) const {
  const int code = m_db ? m_db->last_code() : SQLITE_CANTOPEN;
  if (code == SQLITE_FULL) return "the disk is full";
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    return "another program kept the history busy (" + message + ")";
  const fs::path folder = m_file.parent_path();
  if (::access(folder.c_str(), W_OK) != 0)
    return "the folder " + quoted(folder) + " cannot be written (" + std::strerror(errno) + ")";
  if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_AUTH)
    return quoted(m_file) + " cannot be written (" + message + ")";
  return quoted(m_file) + ": " + message;
}

HistoryStatus HistoryStore::record(const HistoryBatch& batch) {
  if (!m_db || m_newer) return m_status;
  sqlite::Database& db = *m_db;
  std::int64_t span = m_max_span_days;
  auto write = [&]() -> Result<void> {
    auto transaction = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
    if (!transaction) return forward_error(transaction);
    auto stretch = db.prepare(
        "INSERT INTO stretches (state, start_ms, end_ms, utc_offset, first_day, last_day) VALUES (?, ?, ?, "
        "?, ?, ?)");
    if (!stretch) return forward_error(stretch);
    for (const Stretch& s : batch.stretches) {
      const DayNumber first = local_day(s.start_ms, s.utc_offset);
      // An end exactly at midnight belongs to the day before.
      const DayNumber last = s.end_ms > s.start_ms ? local_day(s.end_ms - 1, s.utc_offset) : first;
      span = std::max(span, last - first);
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
    std::string reason = write_problem(written.error());
    if (m_status.recording || m_status.reason != reason) stop(reason);
    return m_status;
  }
  m_max_span_days = span;
  if (!m_status.recording) {
    m_console->err("History is kept again");
    m_status = {};
  }
  return m_status;
}

Result<std::vector<Stretch>> HistoryStore::read_stretches(DayNumber from, DayNumber to,
                                                          bool active_and_away_only) {
  auto stmt =
      m_db->prepare(std::string("SELECT state, start_ms, end_ms, utc_offset FROM stretches "
                                "WHERE first_day BETWEEN ?1 AND ?2 AND last_day >= ?3") +
                    (active_and_away_only ? " AND state IN ('active', 'away')" : "") + " ORDER BY start_ms");
  if (!stmt) return forward_error(stmt);
  stmt.value().bind(1, from - m_max_span_days).bind(2, to).bind(3, from);
  std::vector<Stretch> stretches;
  for (;;) {
    auto row = stmt.value().step();
    if (!row) return forward_error(row);
    if (!row.value()) break;
    auto& s = stmt.value();
    stretches.push_back(
        {state_of(s.column_text(0)), s.column_int(1), s.column_int(2), static_cast<int>(s.column_int(3))});
  }
  return stretches;
}

Result<DaysReport> HistoryStore::load_days(DayNumber from, DayNumber to, DayNumber today) {
  if (!m_db) return DaysReport{summarize_days(from, to, {}, {}, {}), 0};
  auto stretches = read_stretches(from, to, true);
  if (!stretches) return forward_error(stretches);
  // Nags and focus are summed per day by the database; each day's sum stands in as one entry at its midnight.
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  auto nag_counts = m_db->prepare("SELECT day, count(*) FROM nags WHERE day BETWEEN ? AND ? GROUP BY day");
  if (!nag_counts) return forward_error(nag_counts);
  nag_counts.value().bind(1, from).bind(2, to);
  for (;;) {
    auto row = nag_counts.value().step();
    if (!row) return forward_error(row);
    if (!row.value()) break;
    const DayNumber day = nag_counts.value().column_int(0);
    for (std::int64_t n = nag_counts.value().column_int(1); n > 0; --n)
      nags.push_back({day_start_ms(day, 0), 0});
  }
  auto focus_sums =
      m_db->prepare("SELECT day, sum(seconds) FROM focus WHERE day BETWEEN ? AND ? GROUP BY day");
  if (!focus_sums) return forward_error(focus_sums);
  focus_sums.value().bind(1, from).bind(2, to);
  for (;;) {
    auto row = focus_sums.value().step();
    if (!row) return forward_error(row);
    if (!row.value()) break;
    const DayNumber day = focus_sums.value().column_int(0);
    focus.push_back({day_start_ms(day, 0), 0, static_cast<int>(focus_sums.value().column_int(1))});
  }

  // Walks back from today one day at a time, only as far as the run goes: each look is one index probe.
  auto has_focus = m_db->prepare("SELECT EXISTS (SELECT 1 FROM focus WHERE day = ? AND seconds > 0)");
  if (!has_focus) return forward_error(has_focus);
  std::vector<DayNumber> with_focus;
  for (DayNumber day = today;; --day) {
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

Result<DayDetail> HistoryStore::load_day(DayNumber day) {
  DayDetail detail;
  if (!m_db) return detail;
  auto stretches = read_stretches(day, day, false);
  if (!stretches) return forward_error(stretches);
  detail.stretches = std::move(stretches).value();
  auto nags = m_db->prepare("SELECT at_ms, utc_offset FROM nags WHERE day = ? ORDER BY at_ms");
  if (!nags) return forward_error(nags);
  nags.value().bind(1, day);
  for (;;) {
    auto row = nags.value().step();
    if (!row) return forward_error(row);
    if (!row.value()) break;
    detail.nags.push_back({nags.value().column_int(0), static_cast<int>(nags.value().column_int(1))});
  }
  return detail;
}

Result<HistoryExport> HistoryStore::load_all() {
  HistoryExport all;
  if (!m_db) return all;
  auto range = m_db->prepare(
      "SELECT min(low), max(high) FROM (SELECT min(first_day) AS low, max(last_day) AS high FROM stretches "
      "UNION ALL SELECT min(day), max(day) FROM nags UNION ALL SELECT min(day), max(day) FROM focus)");
  if (!range) return forward_error(range);
  auto row = range.value().step();
  if (!row) return forward_error(row);
  if (!row.value() || range.value().column_is_null(0)) return all;
  const DayNumber from = range.value().column_int(0), to = range.value().column_int(1);

  auto stretches = read_stretches(from, to, false);
  if (!stretches) return forward_error(stretches);
  all.stretches = std::move(stretches).value();
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  auto nag_rows = m_db->prepare("SELECT at_ms, utc_offset FROM nags");
  auto focus_rows = m_db->prepare("SELECT minute_ms, utc_offset, seconds FROM focus");
  if (!nag_rows) return forward_error(nag_rows);
  if (!focus_rows) return forward_error(focus_rows);
  for (;;) {
    auto next = nag_rows.value().step();
    if (!next) return forward_error(next);
    if (!next.value()) break;
    nags.push_back({nag_rows.value().column_int(0), static_cast<int>(nag_rows.value().column_int(1))});
  }
  for (;;) {
    auto next = focus_rows.value().step();
    if (!next) return forward_error(next);
    if (!next.value()) break;
    auto& f = focus_rows.value();
    focus.push_back({f.column_int(0), static_cast<int>(f.column_int(1)), static_cast<int>(f.column_int(2))});
  }
  std::vector<bool> covered(static_cast<std::size_t>(to - from + 1), false);
  for (const Stretch& s : all.stretches)
    for (const DayPiece& piece : split_by_local_day(s.start_ms, s.end_ms, s.utc_offset))
      if (piece.day >= from && piece.day <= to) covered[static_cast<std::size_t>(piece.day - from)] = true;
  for (const DaySummary& day : summarize_days(from, to, all.stretches, nags, focus))
    if (covered[static_cast<std::size_t>(day.day - from)] || day.focus_seconds > 0 || day.nags > 0)
      all.days.push_back(day);
  return all;
}

Result<void> HistoryStore::clear() {
  if (m_newer) return make_error(*m_status.reason);
  if (!m_db) return make_error(m_status.reason.value_or("there is no history"));
  {
    auto transaction = sqlite::Transaction::begin(*m_db, sqlite::Transaction::Kind::Immediate);
    if (!transaction) return make_error(write_problem(transaction.error()));
    if (auto done = m_db->exec("DELETE FROM stretches; DELETE FROM nags; DELETE FROM focus;"); !done)
      return make_error(write_problem(done.error()));
    if (auto done = transaction.value().commit(); !done) return make_error(write_problem(done.error()));
  }
  m_max_span_days = 0;
  // The deleted rows stay in free pages and in the journal until the file is rewritten.
  if (auto done = m_db->exec("VACUUM"); !done)
    m_console->err("History: cannot compact the file after clearing: " + done.error());
  (void)m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return {};
}

}  // namespace hoonk
