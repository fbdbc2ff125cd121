#include "history/history_schema.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_folder.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;

class SchemaTest : public testing::TempFolderTest {
 protected:
  SchemaTest() : TempFolderTest("hoonk-schema") {}
  sqlite::Database open() {
    auto db = sqlite::Database::open(m_root / "history.sqlite3", sqlite::OpenMode::ReadWriteCreate);
    EXPECT_TRUE(db) << db.error();
    return std::move(db).value();
  }
};

// The tables every version from `version` on must have, each written and read once.
void expect_usable(sqlite::Database& db) {
  for (const char* sql : {"INSERT INTO stretches (state, start_ms, end_ms, utc_offset, first_day, last_day) "
                          "VALUES ('active', 1, 2, 0, 0, 0)",
                          "INSERT INTO nags (at_ms, utc_offset, day) VALUES (1, 0, 0)",
                          "INSERT INTO focus (minute_ms, utc_offset, day, seconds) VALUES (0, 0, 0, 5)"})
    EXPECT_TRUE(db.exec(sql)) << sql;
  EXPECT_EQ(db.query_int("SELECT count(*) FROM stretches").value(), 1);
}

TEST_F(SchemaTest, EveryEarlierVersionIsBroughtToTheCurrentOne) {
  // Each version is reached by the steps before it, then migrated from there: a new step is tested here by
  // adding it to migration_steps() alone.
  for (std::int64_t from = 0; from < kHistoryVersion; ++from) {
    fs::remove_all(m_root / "history.sqlite3");
    auto db = open();
    ASSERT_EQ(migrate(db, from).value(), from);
    EXPECT_EQ(db.query_int("PRAGMA user_version").value(), from);
    auto reached = migrate(db);
    ASSERT_TRUE(reached) << reached.error();
    EXPECT_EQ(reached.value(), kHistoryVersion) << "from " << from;
    expect_usable(db);
  }
}

TEST_F(SchemaTest, ACurrentDatabaseIsLeftAsItIs) {
  {
    auto db = open();
    ASSERT_TRUE(migrate(db));
    expect_usable(db);
  }
  auto db = open();
  EXPECT_EQ(migrate(db).value(), kHistoryVersion);
  EXPECT_EQ(db.query_int("SELECT count(*) FROM nags").value(), 1);
}

TEST_F(SchemaTest, ALaterVersionIsNotTouched) {
  auto db = open();
  ASSERT_TRUE(db.exec("CREATE TABLE future (x); PRAGMA user_version = 7"));
  EXPECT_EQ(migrate(db).value(), 7);
  EXPECT_FALSE(db.exec("SELECT * FROM stretches")) << "no table of ours was made";
}

}  // namespace
}  // namespace hoonk
