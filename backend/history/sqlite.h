// A small RAII layer over SQLite's C API: a connection, its prepared statements and transactions, errors as
// values. After a failure, Database::last_code() tells a full disk or a file that is not a database from
// other failures.
// A Database and its Statements belong to one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hoonk::sqlite {

class Statement;

enum class OpenMode { ReadWriteCreate, ReadOnly };

class Database {
 public:
  // Opens (or creates) `path`. Opening is lazy in SQLite: a file that is not a database shows only at the
  // first statement, with SQLITE_NOTADB.
  static Result<Database> open(const std::filesystem::path& path, OpenMode mode);

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // Runs one or more statements that return nothing the caller needs.
  Result<void> exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // The first column of the first row of `sql`, as a number or a text.
  Result<std::int64_t> query_int(std::string_view sql);
  Result<std::string> query_text(std::string_view sql);

  // The primary result code of the connection's last failure (SQLITE_FULL, SQLITE_NOTADB, ...); a rollback
  // after it does not hide it.
  int last_code() const { return *m_failure & 0xff; }
  sqlite3* handle() const { return m_db.get(); }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit Database(sqlite3* db) : m_db(db), m_failure(std::make_shared<int>(SQLITE_OK)) {}
  Error failure(std::string_view doing) const;

  std::unique_ptr<sqlite3, Close> m_db;
  std::shared_ptr<int> m_failure;  // shared with the statements, which fail on their own
};

class Statement {
 public:
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;

  // Parameters count from 1, as in SQLite.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view value);
  Statement& bind_null(int index);
  // Steps once: true with a row to read, false when done.
  Result<bool> step();
  // Steps through every row, calling `row` with the statement to read each from.
  Result<void> each_row(const std::function<void(const Statement&)>& row);
  // Runs a statement that returns no rows, then resets it for the next binding.
  Result<void> run();
  void reset();

  std::int64_t column_int(int index) const;
  std::string column_text(int index) const;
  bool column_is_null(int index) const;

 private:
  friend class Database;
  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<int> failure)
      : m_db(db), m_stmt(stmt), m_failure(std::move(failure)) {}

  sqlite3* m_db;
  std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
  std::shared_ptr<int> m_failure;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  static Result<Transaction> begin(Database& db, Kind kind);
  Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Result<void> commit();

 private:
  explicit Transaction(Database* db) : m_db(db) {}
  Database* m_db;
};

}  // namespace hoonk::sqlite
