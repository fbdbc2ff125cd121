#include "history/history_store.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "history/history_csv.h"
#include "history/history_schema.h"
#include "history/history_test_times.h"
#include "testing/capturing_console.h"
#include "testing/temp_folder.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using testing::CapturingConsole;
using testing::slurp;

HistoryBatch batch(std::vector<Stretch> stretches, std::vector<Nag> nags = {},
                   std::vector<FocusMinute> focus = {}) {
  return {std::move(stretches), std::move(nags), std::move(focus)};
}

class HistoryStoreTest : public testing::TempFolderTest {
 protected:
  HistoryStoreTest() : TempFolderTest("hoonk-history") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    m_file = m_root / "hoonk" / "history.sqlite3";
  }

  std::unique_ptr<HistoryStore> open(std::int64_t now = kMarch29 + 12 * kHour) {
    return std::make_unique<HistoryStore>(m_file, m_console, [now] { return now; });
  }
  std::int64_t count(const char* table) {
    auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadOnly);
    return db.value().query_int(std::string("SELECT count(*) FROM ") + table).value();
  }

  fs::path m_file;
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
};

TEST_F(HistoryStoreTest, WhatIsRecordedIsReadBackByDay) {
  auto store = open();
  ASSERT_TRUE(store->status().recording);
  const std::int64_t night = kMarch29 - 30 * kMinute;  // 23:30 on the 28th, UTC
  auto status =
      store->record(batch({{StretchState::Active, night, night + 15 * kMinute, 0},
                           {StretchState::Away, night + 15 * kMinute, night + 45 * kMinute, 0},
                           {StretchState::Active, kMarch29 + 9 * kHour, kMarch29 + 10 * kHour, 0}},
                          {{night + 15 * kMinute, 0}},
                          {{night, 0, 60}, {night + kMinute, 0, 30}, {kMarch29 + 9 * kHour, 0, 59}}));
  EXPECT_EQ(status, HistoryStatus{});

  auto days = store->load_days(k29 - 1, k29 + 1, k29);
  ASSERT_TRUE(days) << days.error();
  ASSERT_EQ(days.value().days.size(), 3u);
  EXPECT_EQ(days.value().days[0], (DaySummary{k29 - 1, 90, 1, 900, 900}));
  EXPECT_EQ(days.value().days[1], (DaySummary{k29, 59, 0, 900, 3600}));
  EXPECT_EQ(days.value().days[2], (DaySummary{k29 + 1}));
  EXPECT_EQ(days.value().streak, 2);

  // The day holds the away stretch that began the evening before, in order of start.
  auto day = store->load_day(k29);
  ASSERT_TRUE(day) << day.error();
  ASSERT_EQ(day.value().stretches.size(), 2u);
  EXPECT_EQ(day.value().stretches[0].state, StretchState::Away);
  EXPECT_EQ(day.value().stretches[1].start_ms, kMarch29 + 9 * kHour);
  EXPECT_TRUE(day.value().nags.empty());
  EXPECT_EQ(store->load_day(k29 - 1).value().nags, (std::vector<Nag>{{night + 15 * kMinute, 0}}));
}

TEST_F(HistoryStoreTest, AMinuteReportedTwiceAddsUpToAMinuteAtMost) {
  auto store = open();
  for (int seconds : {20, 25, 30}) (void)store->record(batch({}, {}, {{kMarch29, 0, seconds}}));
  EXPECT_EQ(store->load_days(k29, k29, k29).value().days[0].focus_seconds, 60);
}

TEST_F(HistoryStoreTest, ALongStretchIsFoundFromEveryDayItCovers) {
  auto store = open();
  // Paused for three days, then a stretch long after: reading a day in the middle still finds the first.
  (void)store->record(batch({{StretchState::Paused, kMarch29, kMarch29 + 3 * kDay, 0},
                             {StretchState::Active, kMarch29 + 9 * kDay, kMarch29 + 9 * kDay + kHour, 0}}));
  EXPECT_EQ(store->load_day(k29 + 2).value().stretches.size(), 1u);
  auto reopened = open();
  EXPECT_EQ(reopened->load_day(k29 + 2).value().stretches.size(), 1u);
}

TEST_F(HistoryStoreTest, DaysOlderThanTheKeptSpanArePrunedAtStart) {
  const std::int64_t now = kMarch29 + 12 * kHour;
  {
    auto store = open(now);
    for (std::int64_t age : {kKeptDays + 1, kKeptDays, kKeptDays - 1}) {
      const std::int64_t at = now - age * kDay;
      (void)store->record(batch({{StretchState::Active, at, at + kHour, 0}}, {{at, 0}}, {{at, 0, 10}}));
    }
    // A stretch that began before the cut but ended after it stays.
    (void)store->record(
        batch({{StretchState::Paused, now - (kKeptDays + 2) * kDay, now - (kKeptDays - 2) * kDay, 0}}));
    // And this morning's.
    (void)store->record(batch({{StretchState::Active, now - kHour, now - kMinute, 0}}, {{now - kHour, 0}},
                              {{now - kHour, 0, 5}}));
  }
  open(now);
  EXPECT_EQ(count("stretches"), 3);
  EXPECT_EQ(count("nags"), 2);
  EXPECT_EQ(count("focus"), 2);
}

// One start with the clock far ahead must not delete the history for good, nor one with the clock behind what
// was written: pruning waits for a clock that agrees with the newest row, and says once that it waits.
TEST_F(HistoryStoreTest, PruningWaitsForAClockThatAgreesWithTheNewestRow) {
  const std::int64_t newest = kMarch29 + 12 * kHour;
  struct Case {
    const char* what;
    std::int64_t now;
    const char* said;  // empty when it prunes
  };
  for (const Case& c : {Case{"a clock 500 days ahead", newest + 500 * kDay, "more than a day ahead"},
                        Case{"a clock two days ahead", newest + 2 * kDay, "more than a day ahead"},
                        Case{"a clock behind the newest row", newest - kHour, "behind"},
                        Case{"a clock a day ahead", newest + kDay, ""}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root / "hoonk");
    {
      auto store = open(newest);
      const std::int64_t old = newest - (kKeptDays + 5) * kDay;
      (void)store->record(batch({{StretchState::Active, old, old + kHour, 0}}, {{old, 0}}, {{old, 0, 9}}));
      (void)store->record(batch({{StretchState::Active, newest - kHour, newest, 0}}));
    }
    m_console = std::make_shared<CapturingConsole>();
    auto store = open(c.now);
    if (*c.said) {
      EXPECT_EQ(count("stretches"), 2);
      EXPECT_EQ(count("nags") + count("focus"), 2);
      ASSERT_EQ(m_console->err_lines().size(), 1u);
      EXPECT_NE(m_console->err_lines()[0].find(c.said), std::string::npos) << m_console->err_lines()[0];
      // Said once, however many batches come while the clock stays off.
      (void)store->record(batch({}, {{c.now - 2 * kDay, 0}}));
      (void)store->record(batch({}, {{c.now - 2 * kDay, 0}}));
      EXPECT_EQ(m_console->err_lines().size(), 1u);
    } else {
      EXPECT_EQ(count("stretches"), 1);
      EXPECT_EQ(count("nags") + count("focus"), 0);
      EXPECT_TRUE(m_console->err_lines().empty());
    }
  }
}

// A start with the clock off leaves the old rows; the first batch written once the clock agrees prunes them.
TEST_F(HistoryStoreTest, AStartThatCouldNotPrunePrunesOnceTheClockAgrees) {
  const std::int64_t now = kMarch29 + 12 * kHour;
  {
    auto store = open(now - 3 * kDay);
    const std::int64_t old = now - (kKeptDays + 5) * kDay;
    (void)store->record(batch({{StretchState::Active, old, old + kHour, 0}}));
    (void)store->record(batch({{StretchState::Active, now - 3 * kDay, now - 3 * kDay + kHour, 0}}));
  }
  auto store = open(now);  // the last row is three days old: a weekend away, or a clock set ahead
  EXPECT_EQ(count("stretches"), 2);
  (void)store->record(batch({{StretchState::Active, now - kHour, now, 0}}));
  EXPECT_EQ(count("stretches"), 2) << "the old row went, the new one came";
  EXPECT_EQ(store->load_day(k29 - kKeptDays - 5).value().stretches.size(), 0u);
}

// Where a home folder can be read by others, the history must not be: when the user was at the machine is
// nobody else's business.
TEST_F(HistoryStoreTest, TheFolderAndEveryFileOfTheDatabaseArePrivateWhateverTheUmask) {
  auto mode_of = [](const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
  };
  struct Case {
    const char* what;
    mode_t umask;
    std::optional<mode_t> folder, file;  // an existing folder's and database's mode
  };
  for (const Case& c :
       {Case{"umask 022", 022, {}, {}}, Case{"umask 077", 077, {}, {}}, Case{"umask 000", 000, {}, {}},
        Case{"a looser folder and file from before", 022, 0755, 0644}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root / "hoonk");
    if (c.folder) {
      open()->record(batch({}, {{kMarch29, 0}}));
      ::chmod(m_file.parent_path().c_str(), *c.folder);
      for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((m_file.string() + suffix).c_str(), *c.file);
    }
    const mode_t old = ::umask(c.umask);
    auto store = open();
    EXPECT_TRUE(store->record(batch({}, {{kMarch29, 0}})).recording);
    ::umask(old);
    EXPECT_EQ(mode_of(m_file.parent_path()), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      ASSERT_TRUE(fs::exists(m_file.string() + suffix)) << suffix;
      EXPECT_EQ(mode_of(m_file.string() + suffix), 0600u) << suffix;
    }
  }
}

// A data folder that is missing or not mounted yet at login: the store tries again at the next batch, then
// less often, and says when it opens.
TEST_F(HistoryStoreTest, AStoreThatCouldNotOpenOpensOnceItsFolderIsThere) {
  testing::put(m_root / "hoonk", "not a folder yet");
  std::int64_t steady = 0;
  HistoryStore store(
      m_file, m_console, [] { return kMarch29; }, [&] { return steady; });
  EXPECT_FALSE(store.status().recording);
  EXPECT_EQ(store.status().cause, NotKept::CannotOpen);
  const HistoryBatch nag = batch({}, {{kMarch29, 0}});
  EXPECT_FALSE(store.record(nag).recording) << "tried at once, and failed again";
  fs::remove(m_root / "hoonk");
  steady += 5'000;
  EXPECT_FALSE(store.record(nag).recording) << "waits a little after two failures";
  steady += 10'000;
  EXPECT_TRUE(store.record(nag).recording);
  EXPECT_EQ(store.load_days(k29, k29, k29).value().days[0].nags, 1);
  auto lines = m_console->err_lines();
  ASSERT_EQ(lines.size(), 2u) << "one line when it stopped, one when it resumed";
  EXPECT_NE(lines[0].find("not being kept"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("kept again"), std::string::npos) << lines[1];
}

// A file from a newer Hoonk is read without its spans being known from a write: a stretch that crosses
// midnight still shows on its second day.
TEST_F(HistoryStoreTest, ALaterVersionShowsStretchesThatCrossMidnight) {
  {
    auto store = open();
    (void)store->record(batch({{StretchState::Away, kMarch29 - kHour, kMarch29 + kHour, 0}}));
    auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(db.value().exec("PRAGMA user_version = " + std::to_string(kHistoryVersion + 1)));
  }
  auto store = open();
  EXPECT_EQ(store->status().cause, NotKept::NewerVersion);
  EXPECT_EQ(store->load_day(k29).value().stretches.size(), 1u);
  EXPECT_EQ(store->load_days(k29, k29, k29).value().days[0].away_seconds, 3600);
}

struct DamageCase {
  const char* what;
  std::function<void(const fs::path&)> damage;
};

class DamagedFileTest : public HistoryStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsMovedAsideAndANewOneStarted) {
  {
    auto store = open();
    for (int i = 0; i < 200; ++i)
      (void)store->record(
          batch({{StretchState::Active, kMarch29 + i * kMinute, kMarch29 + i * kMinute + 1000, 0}}));
  }
  GetParam().damage(m_file);
  const std::string damaged = slurp(m_file);

  auto store = open();
  EXPECT_TRUE(store->status().recording) << store->status().reason.value_or("");
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(m_file.parent_path()))
    if (entry.path().filename().string().starts_with("history.sqlite3.bad-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u) << GetParam().what;
  EXPECT_EQ(slurp(aside[0]), damaged);
  auto lines = m_console->err_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("is damaged"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];
  // The new file works.
  EXPECT_TRUE(store->record(batch({}, {{kMarch29, 0}})).recording);
  EXPECT_EQ(store->load_days(k29, k29, k29).value().days[0].nags, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFileTest,
    ::testing::Values(DamageCase{"not a database",
                                 [](const fs::path& file) {
                                   fs::remove(file.string() + "-wal");
                                   std::ofstream(file, std::ios::trunc) << "{\"not\": \"a database\"}\n";
                                 }},
                      DamageCase{"a database with a page overwritten",
                                 [](const fs::path& file) {
                                   // Check the journal into the file first, so the damage is not undone.
                                   auto db = sqlite::Database::open(file, sqlite::OpenMode::ReadWriteCreate);
                                   (void)db.value().exec("PRAGMA wal_checkpoint(TRUNCATE)");
                                   std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                                   f.seekp(4096 + 8);  // inside the second page, past its header
                                   for (int i = 0; i < 2000; ++i) f.put(static_cast<char>(0xA5));
                                 }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(HistoryStoreTest, ALaterVersionIsReadButNeverWritten) {
  {
    auto store = open();
    (void)store->record(batch({{StretchState::Away, kMarch29, kMarch29 + kHour, 0}}, {{kMarch29, 0}}));
  }
  {
    auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(
        db.value().exec("ALTER TABLE nags ADD COLUMN loudness REAL; CREATE TABLE moods (x); "
                        "PRAGMA user_version = " +
                        std::to_string(kHistoryVersion + 1)));
  }
  auto store = open(kMarch29 + 500 * kDay);  // late enough that pruning would delete everything
  EXPECT_FALSE(store->status().recording);
  EXPECT_NE(store->status().reason.value_or("").find("newer version"), std::string::npos);
  auto days = store->load_days(k29, k29, k29);
  ASSERT_TRUE(days) << days.error();
  EXPECT_EQ(days.value().days[0], (DaySummary{k29, 0, 1, 3600, 0}));
  EXPECT_FALSE(store->record(batch({}, {{kMarch29, 0}})).recording);
  EXPECT_FALSE(store->clear());
  EXPECT_EQ(count("nags"), 1);
  EXPECT_EQ(count("stretches"), 1);
}

TEST_F(HistoryStoreTest, AFolderThatCannotBeWrittenStopsRecordingWithoutStopping) {
  // Made by root, so the ordinary user of the child can read it but not write in it.
  fs::create_directories(m_file.parent_path());
  fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::string failure = testing::run_unprivileged([&]() -> std::string {
    auto console = std::make_shared<CapturingConsole>();
    HistoryStore store(m_file, console, [] { return kMarch29; });
    if (store.status().recording) return "recording in a folder it cannot write";
    const std::string reason = store.status().reason.value_or("");
    if (reason.find("cannot be written") == std::string::npos) return "reason: " + reason;
    if (store.record(batch({}, {{kMarch29, 0}}, {{kMarch29, 0, 5}})).recording) return "a record was kept";
    auto days = store.load_days(k29, k29 + 6, k29);
    if (!days || days.value().days.size() != 7) return "no empty week to show";
    if (console->err_lines().size() != 1)
      return "said " + std::to_string(console->err_lines().size()) + " lines";
    return "";
  });
  EXPECT_EQ(failure, "");
}

TEST_F(HistoryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  open();  // created and migrated once; both writers then open it as the app would
  constexpr int kBatches = 150;
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HistoryStore store(m_file, std::make_shared<CapturingConsole>(), [] { return kMarch29; });
      int kept = 0;
      for (int i = 0; i < kBatches; ++i) {
        const std::int64_t at = kMarch29 + (writer * kBatches + i) * kMinute;
        kept += store.record(batch({{StretchState::Active, at, at + 1000, 0}}, {{at, 0}}, {{at, 0, 7}}))
                    .recording;
      }
      ::_exit(kept == kBatches ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer lost a batch";
  }
  EXPECT_EQ(count("stretches"), 2 * kBatches);
  EXPECT_EQ(count("nags"), 2 * kBatches);
  EXPECT_EQ(count("focus"), 2 * kBatches);
  auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadOnly);
  EXPECT_EQ(db.value().query_text("PRAGMA integrity_check").value(), "ok");
}

TEST_F(HistoryStoreTest, AFullDiskStopsRecordingUntilThereIsRoomAgain) {
  // A real full disk: a small tmpfs in a mount namespace of a child process, where the system allows one.
  fs::create_directories(m_root / "small");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", (m_root / "small").c_str(), "tmpfs", 0, "size=256k") != 0)
      ::_exit(77);
    const fs::path file = m_root / "small" / "history.sqlite3";
    auto console = std::make_shared<CapturingConsole>();
    HistoryStore store(file, console, [] { return kMarch29; });
    {
      std::ofstream filler(m_root / "small" / "filler", std::ios::binary);
      std::string block(4096, 'x');
      while (filler.write(block.data(), block.size())) {
      }
    }
    HistoryBatch big;
    for (int i = 0; i < 2000; ++i) big.nags.push_back({kMarch29 + i, 0});
    HistoryStatus full = store.record(big);
    fs::remove(m_root / "small" / "filler");
    HistoryStatus again = store.record(big);
    const bool ok = !full.recording && full.reason == "the disk is full" && full.cause == NotKept::DiskFull &&
                    again.recording && console->err_lines().size() == 2;
    if (!ok)
      for (const auto& line : console->err_lines())
        std::fprintf(stderr, "full disk child: %s\n", line.c_str());
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HistoryStoreTest, ClearDeletesEveryRow) {
  auto store = open();
  (void)store->record(
      batch({{StretchState::Away, kMarch29, kMarch29 + kHour, 0}}, {{kMarch29, 0}}, {{kMarch29, 0, 9}}));
  ASSERT_TRUE(store->clear());
  EXPECT_EQ(count("stretches") + count("nags") + count("focus"), 0);
  EXPECT_TRUE(store->record(batch({}, {{kMarch29, 0}})).recording);
}

// What the version before reasons were kept wrote for a call without input: the page's stretch at the machine
// ran on through the back end's present one, and the minute's focus counted the call (72 s of wall time
// exported as 115 s of rows). Made with that version's own tables (migration step 0) and rows as it wrote
// them.
TEST_F(HistoryStoreTest, AFileOfTheVersionBeforeReasonsOpensAndReadsWithoutOverlaps) {
  const std::int64_t nine = kMarch29 + 9 * kHour;
  {
    fs::create_directories(m_file.parent_path());
    auto db = sqlite::Database::open(m_file, sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(db);
    ASSERT_EQ(migrate(db.value(), 1).value(), 1);
    for (std::string sql : {"INSERT INTO stretches (state, start_ms, end_ms, utc_offset, first_day, "
                            "last_day) VALUES ('active', " +
                                std::to_string(nine) + ", " + std::to_string(nine + 72'000) + ", 0, " +
                                std::to_string(k29) + ", " + std::to_string(k29) + ")",
                            "INSERT INTO stretches (state, start_ms, end_ms, utc_offset, first_day, "
                            "last_day) VALUES ('present', " +
                                std::to_string(nine + 15'000) + ", " + std::to_string(nine + 58'000) +
                                ", 0, " + std::to_string(k29) + ", " + std::to_string(k29) + ")",
                            "INSERT INTO nags (at_ms, utc_offset, day) VALUES (" +
                                std::to_string(nine + 80'000) + ", 0, " + std::to_string(k29) + ")",
                            "INSERT INTO focus (minute_ms, utc_offset, day, seconds) VALUES (" +
                                std::to_string(nine) + ", 0, " + std::to_string(k29) + ", 60)"})
      ASSERT_TRUE(db.value().exec(sql)) << sql;
  }

  auto store = open();
  ASSERT_TRUE(store->status().recording) << store->status().reason.value_or("");
  EXPECT_EQ(count("stretches"), 2) << "nothing is rewritten or lost";

  auto day = store->load_day(k29);
  ASSERT_TRUE(day) << day.error();
  EXPECT_EQ(day.value().stretches,
            (std::vector<Stretch>{{StretchState::Active, nine, nine + 15'000, 0},
                                  {StretchState::Present, nine + 15'000, nine + 58'000, 0, ""},
                                  {StretchState::Active, nine + 58'000, nine + 72'000, 0}}));
  auto days = store->load_days(k29, k29, k29);
  ASSERT_TRUE(days) << days.error();
  // Focus is what that version counted: it cannot tell the call's seconds from the typed ones.
  DaySummary expected{k29, 60, 1, 0, 15};
  expected.present_seconds = {{"", 43}};
  EXPECT_EQ(days.value().days[0], expected);

  // New rows keep their reason beside the old ones.
  ASSERT_TRUE(
      store->record(batch({{StretchState::Present, nine + kHour, nine + 2 * kHour, 0, "locked"}})).recording);
  day = store->load_day(k29);
  ASSERT_EQ(day.value().stretches.size(), 4u);
  EXPECT_EQ(day.value().stretches[3].reason, "locked");
}

// Each second is in one row at most, however the stretches were written: the page's and the back end's
// overlap by up to a tick, and the file may hold reasons it does not know (a later version, a hand edit).
TEST_F(HistoryStoreTest, TheExportHasNoOverlappingRows) {
  auto store = open();
  const std::int64_t nine = kMarch29 + 9 * kHour;
  ASSERT_TRUE(
      store
          ->record(batch({{StretchState::Active, nine, nine + 61'000, 0},
                          {StretchState::Present, nine + 60'000, nine + 120'000, 0, "call"},
                          {StretchState::Active, nine + 120'000, nine + 150'000, 0},
                          {StretchState::Away, nine + 149'000, nine + 300'000, 0},
                          {StretchState::Present, nine + 299'000, nine + 400'000, 0, "x,\r\nstretch"}}))
          .recording);
  auto all = store->load_all();
  ASSERT_TRUE(all) << all.error();
  for (std::size_t i = 1; i < all.value().stretches.size(); ++i)
    EXPECT_LE(all.value().stretches[i - 1].end_ms, all.value().stretches[i].start_ms) << i;
  const std::string csv = history_csv(all.value());
  EXPECT_EQ(
      csv,
      "row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,"
      "reason\r\n"
      "stretch,2026-03-29,active,2026-03-29T09:00:00+00:00,2026-03-29T09:01:00+00:00,60,,,,,,\r\n"
      "stretch,2026-03-29,present,2026-03-29T09:01:00+00:00,2026-03-29T09:02:00+00:00,60,,,,,,call\r\n"
      "stretch,2026-03-29,active,2026-03-29T09:02:00+00:00,2026-03-29T09:02:29+00:00,29,,,,,,\r\n"
      "stretch,2026-03-29,away,2026-03-29T09:02:29+00:00,2026-03-29T09:04:59+00:00,150,,,,,,\r\n"
      "stretch,2026-03-29,present,2026-03-29T09:04:59+00:00,2026-03-29T09:06:40+00:00,101,,,,,,\r\n"
      "day,2026-03-29,,,,,0,0,150,60,161,\r\n");
}

}  // namespace
}  // namespace hoonk
