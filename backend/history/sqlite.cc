/*
 * Wraps SQLite calls so that failures come back as values carrying SQLite's message. A Database
 * prepares Statements, which are bound, stepped and read column by column. The connection and its
 * statements write failure codes to one shared integer, which successful calls leave alone, so a
 * later rollback that works does not erase the cause. A Transaction begins, commits and rolls back
 * through Database::exec.
 */
#include "history/sqlite.h"

namespace hoonk::sqlite {

Result<Database> Database::open(const std::filesystem::path& path, OpenMode mode) {
  sqlite3* db = nullptr;
  const int flags =
      (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
      SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the message, which
    // must be copied before the close, and it must still be closed.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return make_error(message);
  }
  sqlite3_extended_result_codes(db, 1);
  return Database(db);
}

Error Database::failure(std::string_view doing) const {
  *m_failure = sqlite3_errcode(m_db.get());
  return make_error(std::string(doing) + ": " + sqlite3_errmsg(m_db.get()));
}

Result<void> Database::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    *m_failure = sqlite3_errcode(m_db.get());
    std::string why = message ? message : sqlite3_errmsg(m_db.get());
    sqlite3_free(message);
    return make_error(why);
  }
  return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so `sql` needs no terminating zero. Only the first statement in it is
  // compiled.
  if (sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return failure("cannot prepare a statement");
  return Statement(m_db.get(), stmt, m_failure);
}

Result<std::int64_t> Database::query_int(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return forward_error(stmt);
  auto row = stmt.value().step();
  if (!row) return forward_error(row);
  // An empty result is an error here, though it records no failure code because SQLite itself did
  // not fail.
  if (!row.value()) return make_error("no row");
  return stmt.value().column_int(0);
}

Result<std::string> Database::query_text(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return forward_error(stmt);
  auto row = stmt.value().step();
  if (!row) return forward_error(row);
  if (!row.value()) return make_error("no row");
  return stmt.value().column_text(0);
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(m_stmt.get(), index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
  // step.
  sqlite3_bind_text(m_stmt.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(m_stmt.get(), index);
  return *this;
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(m_stmt.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  *m_failure = rc;
  return make_error(sqlite3_errmsg(m_db));
}

Result<void> Statement::each_row(const std::function<void(const Statement&)>& row) {
  for (;;) {
    auto next = step();
    if (!next) return forward_error(next);
    if (!next.value()) return {};
    row(*this);
  }
}

Result<void> Statement::run() {
  auto done = step();
  // Reset readies the statement for the next binding; it leaves the connection's error code as the step did.
  sqlite3_reset(m_stmt.get());
  // A reset alone keeps the old values; clearing them makes a parameter left unbound next time
  // NULL.
  sqlite3_clear_bindings(m_stmt.get());
  if (!done) return forward_error(done);
  return {};
}

void Statement::reset() {
  sqlite3_reset(m_stmt.get());
  sqlite3_clear_bindings(m_stmt.get());
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(m_stmt.get(), index); }

std::string Statement::column_text(int index) const {
  const auto* text = sqlite3_column_text(m_stmt.get(), index);
  // NULL reads as an empty string; column_is_null tells the two apart.
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(m_stmt.get(), index) == SQLITE_NULL;
}

Result<Transaction> Transaction::begin(Database& db, Kind kind) {
  if (auto begun = db.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN"); !begun)
    return forward_error(begun);
  // Holds the address of `db`, which must stay in place until the transaction ends.
  return Transaction(&db);
}

namespace {

// SQLite rolls some failures back by itself (a full disk at commit): a second rollback would fail and hide why.
void roll_back(Database& db) {
  // Autocommit is off only while a transaction is open.
  if (!sqlite3_get_autocommit(db.handle())) (void)db.exec("ROLLBACK");
}

}  // namespace

Transaction::~Transaction() {
  if (m_db) roll_back(*m_db);
}

Result<void> Transaction::commit() {
  // Letting go of the connection first keeps the destructor from rolling back again. It also means
  // commit() can be called only once.
  Database* db = std::exchange(m_db, nullptr);
  if (auto done = db->exec("COMMIT"); !done) {
    // A failed COMMIT, as when the database is busy, can leave the transaction open.
    roll_back(*db);
    return done;
  }
  return {};
}

}  // namespace hoonk::sqlite
