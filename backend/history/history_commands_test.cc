/*
 * Runs the history commands against a real History, with its worker thread and an SQLite file in a
 * temporary folder; the clocks, the main loop and the save dialog are replaced. The worker's
 * answers land in MainQueue and take effect only when the test runs that queue, mostly through
 * call(). Time stands still unless a test moves the wall clock and the steady clock, which it does
 * together except where a stepped wall clock is the point. Failed writes are real ones, caused by
 * a second connection that holds the database's write lock.
 */
#include "history/history_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "history/history_test_times.h"
#include "testing/capturing_console.h"
#include "testing/temp_folder.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main thread's queue, which the test runs by hand.
class MainQueue {
 public:
  // The returned function keeps a pointer to this queue and is called from the worker as well as
  // from the test's thread, so the queue has to outlive the History that uses it.
  History::PostToMain poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(m_mutex);
      m_tasks.push_back(std::move(task));
      m_changed.notify_all();
    };
  }
  // Runs posted tasks until `done` holds or 20 seconds pass (a write may wait out the 5 s busy timeout).
  bool run_until(const std::function<bool()>& done) {
    // One deadline for the whole wait, not one for each task, so a steady trickle of tasks does
    // not extend it.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      std::vector<std::function<void()>> tasks;
      {
        std::unique_lock lock(m_mutex);
        // False only when the time is up and the queue is still empty; tasks that arrived at the
        // last moment are still run.
        if (!m_changed.wait_until(lock, deadline, [&] { return !m_tasks.empty(); })) return false;
        // The tasks are taken out and run with the mutex released. A task may post another one,
        // and locking the same mutex again from this thread would hang the test.
        tasks.swap(m_tasks);
      }
      // Every task taken is run, even when the first of them already makes `done` true. Tests can
      // therefore rely on side effects that follow a reply within the same task.
      for (auto& task : tasks) task();
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::function<void()>> m_tasks;
};

// Gives each test a fresh History on its own file, with `m_told` collecting the statuses the page
// would hear.
class HistoryCommandsTest : public testing::TempFolderTest {
 protected:
  HistoryCommandsTest() : TempFolderTest("hoonk-history-commands") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    // The opener runs on the worker thread, so it captures copies of the path and the console. The
    // store's own clock stays fixed at kMarch29, while the two clocks of History follow the
    // members that the tests move.
    m_history = std::make_unique<History>(
        [file = m_root / "hoonk" / "history.sqlite3", console = m_console] {
          return std::make_unique<HistoryStore>(file, console, [] { return kMarch29; });
        },
        m_main.poster(), true, [this] { return m_now; }, [this] { return m_steady; });
    // Set after construction without missing the first status: that one waits in the queue until
    // the test runs it.
    m_history->on_status_change([this](const json& status) { m_told.push_back(status); });
  }
  void TearDown() override {
    // Ends the worker first, so that no write is still running while the base class tears the
    // folder down.
    m_history->finish();
    TempFolderTest::TearDown();
  }

  // Runs a command and waits for its reply.
  Reply call(std::string_view cmd, json args = json::object()) {
    std::optional<Reply> reply;
    Responder responder([&](Reply r) { reply = std::move(r); });
    // Refused arguments are answered inside this call. The wait below then returns at once,
    // without running anything that is queued.
    EXPECT_TRUE(run_history_command(cmd, args, *m_history, m_choose, responder)) << cmd;
    EXPECT_TRUE(m_main.run_until([&] { return reply.has_value(); })) << cmd << " never answered";
    return reply.value_or(Reply(make_error("no reply")));
  }

  // A minute present without input whose write fails: another program holds the write lock past the busy
  // timeout, and lets it go once the page has heard that the history is not kept.
  void fail_one_presence_stretch() {
    // The round trip to the worker makes sure that the store is open and its file exists before a
    // second connection goes for it.
    ASSERT_TRUE(call("get_history_status")) << "the store has made its file";
    auto other =
        sqlite::Database::open(m_root / "hoonk" / "history.sqlite3", sqlite::OpenMode::ReadWriteCreate);
    // With no busy timeout the second connection fails at once if the lock is taken, instead of
    // waiting.
    sqlite3_busy_timeout(other.value().handle(), 0);
    // BEGIN IMMEDIATE takes the write lock right away, though nothing is written; a plain BEGIN
    // would wait for the first write to take it.
    ASSERT_TRUE(other.value().exec("BEGIN IMMEDIATE"));
    m_history->set_present({"call"});
    m_now += 60'000;
    m_steady += 60'000;
    m_history->set_present({});
    const json locked = {{"kept", false}, {"reason", "locked"}};
    // A presence stretch has no reply to wait for, so the change of status is the sign that its
    // write has failed and that it now sits in the backlog.
    ASSERT_TRUE(m_main.run_until([&] { return !m_told.empty() && m_told.back() == locked; }));
    ASSERT_TRUE(other.value().exec("COMMIT"));
  }

  std::shared_ptr<testing::CapturingConsole> m_console = std::make_shared<testing::CapturingConsole>();
  MainQueue m_main;
  std::int64_t m_now = kMarch29 + 3'600'000;
  // Deliberately unrelated to the wall clock's value: only differences of the steady clock count.
  std::int64_t m_steady = 1'000'000;
  std::vector<json> m_told;  // the history-status messages
  // Answers at once with an empty list, as when the user cancels the dialog. Tests that export
  // replace it.
  ChooseFile m_choose = [](const FileDialogOptions&, FileDialogDone done) {
    done(std::vector<std::string>{});
  };
  // Declared last and so destroyed first, while the queue and the clocks its callbacks use still
  // exist.
  std::unique_ptr<History> m_history;
};

// Seven days, both ends counted: days[0] is 23 March and days[6] is 29 March, the day that the
// tests write to.
const json kWeek = {{"from", "2026-03-23"}, {"to", "2026-03-29"}, {"today", "2026-03-29"}};

// The flag alone decides. A batch with an entry but `last` false is not taken for the last report,
// while an empty batch with `last` true is.
TEST_F(HistoryCommandsTest, OnlyABatchMarkedLastIsHeardAsThePagesLastReport) {
  const json nag = json::parse(R"([{"type":"nag","at":1774774810000,"utcOffset":120}])");
  ASSERT_TRUE(call("record_history", {{"entries", nag}, {"last", false}}));
  EXPECT_FALSE(m_history->heard_last_report());
  ASSERT_TRUE(call("record_history", {{"entries", json::array()}, {"last", true}}));
  EXPECT_TRUE(m_history->heard_last_report());
}

TEST_F(HistoryCommandsTest, RecordedEntriesShowInTheWeekAndTheDay) {
  // The first start is 08:00 UTC, 10:00 at an offset of 120 minutes. The active stretch is
  // 3,600,000 ms long, giving 3600 seconds, and the away stretch 600,000 ms, giving 600.
  json entries = json::parse(R"([
    {"type":"stretch","state":"active","start":1774771200000,"end":1774774800000,"utcOffset":120},
    {"type":"stretch","state":"away","start":1774774800000,"end":1774775400000,"utcOffset":120},
    {"type":"nag","at":1774774810000,"utcOffset":120},
    {"type":"focus","at":1774771200000,"seconds":55,"utcOffset":120}
  ])");
  EXPECT_EQ(call("record_history", {{"entries", entries}}).value(),
            (json{{"recording", true}, {"refused", json::array()}}));

  json week = call("load_history_days", kWeek).value();
  EXPECT_EQ(week["recording"], true);
  EXPECT_EQ(week["reason"], nullptr);
  EXPECT_EQ(week["streak"], 1);
  ASSERT_EQ(week["days"].size(), 7u);
  // A day without entries is still listed, with zeros and an empty object, so the page gets one
  // element for each day of the range.
  EXPECT_EQ(week["days"][0], (json{{"date", "2026-03-23"},
                                   {"focusSeconds", 0},
                                   {"nags", 0},
                                   {"awaySeconds", 0},
                                   {"longestActiveSeconds", 0},
                                   {"presentSeconds", json::object()}}));
  EXPECT_EQ(week["days"][6], (json{{"date", "2026-03-29"},
                                   {"focusSeconds", 55},
                                   {"nags", 1},
                                   {"awaySeconds", 600},
                                   {"longestActiveSeconds", 3600},
                                   {"presentSeconds", json::object()}}));

  json day = call("load_history_day", {{"date", "2026-03-29"}}).value();
  EXPECT_EQ(day["date"], "2026-03-29");
  // Whole objects are compared, so a `reason` key on an active or away stretch would fail the
  // test.
  EXPECT_EQ(day["stretches"], json::parse(R"([
    {"state":"active","start":1774771200000,"end":1774774800000,"utcOffset":120},
    {"state":"away","start":1774774800000,"end":1774775400000,"utcOffset":120}])"));
  EXPECT_EQ(day["nags"], json::parse(R"([{"at":1774774810000,"utcOffset":120}])"));
}

TEST_F(HistoryCommandsTest, BadArgumentsAreRefusedWithTheirName) {
  // `error` is a piece of text the message has to contain, not the whole message.
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  // The range from 2020-01-01 spans 2279 days, well over the limit of 1000. The last two cases
  // tell a string in the wrong form from a value that is no string.
  for (const Case& c : {Case{"record_history", json::object(), "entries"},
                        Case{"record_history", {{"entries", json::parse(R"({"type":"nag"})")}}, "not a list"},
                        Case{"load_history_days", {{"from", "2026-03-23"}, {"to", "2026-03-29"}}, "today"},
                        Case{"load_history_days",
                             {{"from", "2026-03-30"}, {"to", "2026-03-29"}, {"today", "2026-03-29"}},
                             "before"},
                        Case{"load_history_days",
                             {{"from", "2020-01-01"}, {"to", "2026-03-29"}, {"today", "2026-03-29"}},
                             "at most"},
                        Case{"load_history_day", {{"date", "29/03/2026"}}, "date"},
                        Case{"load_history_day", {{"date", 20260329}}, "date"}}) {
    Reply reply = call(c.cmd, c.args);
    ASSERT_FALSE(reply) << c.cmd << " " << c.args.dump();
    EXPECT_NE(reply.error().find(c.error), std::string::npos) << reply.error();
  }
}

TEST_F(HistoryCommandsTest, OffRecordsNothingAndSaysSoButKeepsWhatExists) {
  json nag = json::parse(R"([{"type":"nag","at":1774774810000,"utcOffset":0}])");
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  m_history->set_keep(false);
  // Being off is a success with its reason, not an error, and the reply has no `refused` list.
  EXPECT_EQ(call("record_history", {{"entries", nag}}).value(),
            (json{{"recording", false}, {"reason", "off"}}));
  json week = call("load_history_days", kWeek).value();
  EXPECT_EQ(week["recording"], false);
  EXPECT_EQ(week["reason"], "off");
  // Still one: the nag from before the switch is kept and the one sent while off was not added.
  EXPECT_EQ(week["days"][6]["nags"], 1);
}

TEST_F(HistoryCommandsTest, PresenceIsRecordedAsItsOwnStretchWhileKept) {
  m_history->set_present({"fullscreen"});
  m_now += 90'000;
  m_steady += 90'000;
  m_history->set_present({});
  // Switched off between two stretches, so the first, 90 seconds long, is already on its way to
  // the store and the second, of 60 seconds, is dropped.
  m_history->set_keep(false);
  m_history->set_present({"fullscreen"});
  m_now += 60'000;
  m_steady += 60'000;
  m_history->set_present({});
  json day = call("load_history_day", {{"date", "2026-03-29"}}).value();
  ASSERT_EQ(day["stretches"].size(), 1u) << day.dump();
  EXPECT_EQ(day["stretches"][0]["state"], "present");
  EXPECT_EQ(day["stretches"][0]["end"].get<std::int64_t>() - day["stretches"][0]["start"].get<std::int64_t>(),
            90'000);
}

// A call, then the screen locked during it, then the lock alone: each stretch is filed under the reason that
// says most, a new one where that changes. The view counts the one under way, and hears of each change.
TEST_F(HistoryCommandsTest, PresenceKeepsItsReasonAndTheViewHearsOfIt) {
  int changes = 0;
  m_history->on_change([&] { ++changes; });
  const std::int64_t start = m_now;
  auto pass = [&](std::int64_t ms) {
    m_now += ms;
    m_steady += ms;
  };
  m_history->set_present({"call"});
  // No queue needs to run for this: set_present() calls the listener itself when a stretch begins.
  EXPECT_EQ(changes, 1) << "a stretch of presence that begins is shown at once";
  pass(40 * 60'000);
  m_history->set_present({"dnd", "call"});  // the same reason says most: no new stretch
  // "locked" outranks "call", so the call's stretch ends here after 40 minutes and is sent to the
  // worker, and the lock's stretch begins at the same instant.
  m_history->set_present({"call", "locked"});
  pass(20 * 60'000);
  // The call has ended, but "locked" was already the main reason, so the running stretch simply
  // goes on.
  m_history->set_present({"locked"});

  json day = call("load_history_day", {{"date", "2026-03-29"}}).value();
  // One stretch comes from the store and the other is still open, added to the answer without
  // having been written.
  ASSERT_EQ(day["stretches"].size(), 2u) << day.dump();
  EXPECT_EQ(day["stretches"][0]["reason"], "call");
  EXPECT_EQ(day["stretches"][0]["end"].get<std::int64_t>() - day["stretches"][0]["start"].get<std::int64_t>(),
            40 * 60'000);
  EXPECT_EQ(day["stretches"][1]["reason"], "locked");
  EXPECT_EQ(day["stretches"][1]["start"], start + 40 * 60'000);
  EXPECT_EQ(day["stretches"][1]["end"], m_now) << "the lock under way, up to now";

  json week = call("load_history_days", kWeek).value();
  // 40 minutes are 2400 seconds and 20 minutes are 1200; the second figure comes from the stretch
  // still under way.
  EXPECT_EQ(week["days"][6]["presentSeconds"], (json{{"call", 2400}, {"locked", 1200}}));
  EXPECT_EQ(week["days"][6]["focusSeconds"], 0);
  EXPECT_EQ(week["days"][6]["longestActiveSeconds"], 0);
  EXPECT_EQ(week["streak"], 0) << "a day only present is no day of focus";

  m_history->set_present({});
  // Four changes: two stretches that began and two that were written. The last write has no reply,
  // so the test waits for the count itself.
  ASSERT_TRUE(m_main.run_until([&] { return changes == 4; })) << changes;
  ASSERT_TRUE(call("record_history", {{"entries", json::array()}}));
  EXPECT_EQ(changes, 4) << "an empty batch changes nothing";
  json nag = json::parse(R"([{"type":"nag","at":1774774810000,"utcOffset":0}])");
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  // The listener runs in the same queued task as the reply, so the count is already up to date
  // when call() returns.
  EXPECT_EQ(changes, 5);
}

// Full screen for ten minutes while the wall clock is stepped: the stretch lasts the ten minutes that passed.
TEST_F(HistoryCommandsTest, APresenceStretchLastsTheTimeThatPassedWhateverTheWallClockDid) {
  // One step is 400 days forward, the other an hour back. With the second, the wall clock ends 50
  // minutes before the start of the stretch.
  for (std::int64_t step : {std::int64_t{400} * 86'400'000, std::int64_t{-3'600'000}}) {
    SCOPED_TRACE(step);
    // Removes the stretch of the round before, so that each round finds exactly one.
    ASSERT_TRUE(call("clear_history"));
    const std::int64_t start = m_now;
    m_history->set_present({"fullscreen"});
    m_now += step + 600'000;
    m_steady += 600'000;
    m_history->set_present({});
    // The wall clock goes back to where it was, so the next round starts at the same instant and
    // on the same day.
    m_now = start;
    json day = call("load_history_day", {{"date", "2026-03-29"}}).value();
    ASSERT_EQ(day["stretches"].size(), 1u) << day.dump();
    EXPECT_EQ(day["stretches"][0]["start"], start);
    // The end is the start plus the steady clock's 600,000 ms, not the wall clock's reading at
    // that moment.
    EXPECT_EQ(day["stretches"][0]["end"], start + 600'000);
  }
}

// One entry no page could have measured costs that entry only: the rest of its batch is kept, and the reply
// says which was refused so that the page never sends it again.
TEST_F(HistoryCommandsTest, OneBadEntryIsRefusedAndTheRestOfTheBatchIsKept) {
  // Half an hour before the test's wall clock, so the good entries, the away minute included, all
  // lie in the past.
  const std::int64_t at = kMarch29 + 1'800'000;
  // Entries 1 and 3 are the bad ones: an active stretch that starts in 1970 and a nag thousands of
  // years ahead. The other three have to survive them.
  json entries = json::array({
      {{"type", "focus"}, {"at", at}, {"seconds", 61}, {"utcOffset", 0}},  // kept as a full minute
      {{"type", "stretch"}, {"state", "active"}, {"start", 0}, {"end", at}, {"utcOffset", 0}},
      {{"type", "nag"}, {"at", at}, {"utcOffset", 0}},
      {{"type", "nag"}, {"at", 253402300800000.0}, {"utcOffset", 0}},
      {{"type", "stretch"}, {"state", "away"}, {"start", at}, {"end", at + 60'000}, {"utcOffset", 0}},
  });
  json reply = call("record_history", {{"entries", entries}}).value();
  EXPECT_EQ(reply["recording"], true);
  ASSERT_EQ(reply["refused"].size(), 2u) << reply.dump();
  // The indexes count positions in the list as it was sent, not among the entries that were kept.
  EXPECT_EQ(reply["refused"][0]["index"], 1);
  EXPECT_EQ(reply["refused"][1]["index"], 3);
  EXPECT_TRUE(reply["refused"][0]["reason"].is_string());
  json week = call("load_history_days", kWeek).value();
  // The 61 seconds sent are counted as 60.
  EXPECT_EQ(week["days"][6]["focusSeconds"], 60);
  EXPECT_EQ(week["days"][6]["nags"], 1);
  EXPECT_EQ(week["days"][6]["awaySeconds"], 60);
  // Zero shows that nothing of the refused active stretch was stored, not even a shortened part.
  EXPECT_EQ(week["days"][6]["longestActiveSeconds"], 0);
}

// A batch that could not be written is a failure the page sees, so that it keeps the entries for another try;
// the page hears of the history not being kept, and of it being kept again.
TEST_F(HistoryCommandsTest, AWriteThatFailsIsAnErrorAndThePageHearsTheStatus) {
  const json nag = json::array({{{"type", "nag"}, {"at", kMarch29 + 60'000}, {"utcOffset", 0}}});
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  EXPECT_EQ(call("get_history_status").value(), (json{{"kept", true}, {"reason", nullptr}}));
  // Another program holds the write lock past the busy timeout.
  auto other =
      sqlite::Database::open(m_root / "hoonk" / "history.sqlite3", sqlite::OpenMode::ReadWriteCreate);
  sqlite3_busy_timeout(other.value().handle(), 0);
  ASSERT_TRUE(other.value().exec("BEGIN IMMEDIATE"));
  // Takes as long as the store's busy timeout, since the write waits for the lock before it gives
  // up.
  Reply failed = call("record_history", {{"entries", nag}});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("History is not being kept: another program"), std::string::npos)
      << failed.error();
  EXPECT_EQ(call("get_history_status").value(), (json{{"kept", false}, {"reason", "locked"}}));
  // Reading still works while the other connection holds the write lock: the reply has its days,
  // and only `recording` and `reason` tell of the failure.
  const json days = call("load_history_days", kWeek).value();
  EXPECT_EQ(days["recording"], false);
  EXPECT_EQ(days["reason"], "locked") << "a code the page words itself, as get_history_status gives";
  ASSERT_TRUE(other.value().exec("COMMIT"));
  EXPECT_TRUE(call("record_history", {{"entries", nag}}));
  // One nag from the first batch and one from the batch sent again; the failed try in between left
  // nothing behind.
  EXPECT_EQ(call("load_history_days", kWeek).value()["days"][6]["nags"], 2) << "each write arrived once";

  // Neither call needs the worker: History tells the change at once, using the store status it
  // last heard.
  m_history->set_keep(false);
  m_history->set_keep(true);
  // The exact list also shows that a status is told only when it differs from the one before; the
  // many replies in between with the same status add nothing.
  EXPECT_EQ(m_told, (std::vector<json>{{{"kept", true}, {"reason", nullptr}},
                                       {{"kept", false}, {"reason", "locked"}},
                                       {{"kept", true}, {"reason", nullptr}},
                                       {{"kept", false}, {"reason", "off"}},
                                       {{"kept", true}, {"reason", nullptr}}}));
}

// A file from a newer Hoonk is never written: a batch for it is an error, not a success that drops it.
TEST_F(HistoryCommandsTest, ABatchForAFileFromANewerHoonkIsAnError) {
  // Lets the first History finish its queued opening of the store, so that the file exists before
  // its version is changed.
  m_history->finish();
  {
    auto db = sqlite::Database::open(m_root / "hoonk" / "history.sqlite3", sqlite::OpenMode::ReadWriteCreate);
    // user_version is a number that SQLite stores in the file for the application's own use; 99
    // stands for a format this build does not know.
    ASSERT_TRUE(db.value().exec("PRAGMA user_version = 99"));
  }
  m_history = std::make_unique<History>(
      [file = m_root / "hoonk" / "history.sqlite3", console = m_console] {
        return std::make_unique<HistoryStore>(file, console, [] { return kMarch29; });
      },
      m_main.poster(), true, [this] { return m_now; });
  const json nag = json::array({{{"type", "nag"}, {"at", kMarch29}, {"utcOffset", 0}}});
  Reply failed = call("record_history", {{"entries", nag}});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("newer version"), std::string::npos) << failed.error();
  EXPECT_EQ(call("get_history_status").value(), (json{{"kept", false}, {"reason", "newer-version"}}));
}

TEST_F(HistoryCommandsTest, ExportWritesTheCsvWhereTheUserChoseOrNothingWhenCancelled) {
  // The default dialog answers as if cancelled, which gives null and no error.
  EXPECT_EQ(call("export_history").value(), nullptr);

  const fs::path target = m_root / "out" / "hoonk-history.csv";
  fs::create_directories(target.parent_path());
  FileDialogOptions asked;
  m_choose = [&](const FileDialogOptions& options, FileDialogDone done) {
    asked = options;
    done(std::vector<std::string>{target.string()});
  };
  ASSERT_TRUE(call("record_history",
                   {{"entries", json::parse(R"([{"type":"nag","at":1774774810000,"utcOffset":0}])")}}));
  EXPECT_EQ(call("export_history").value(), (json{{"path", target.string()}}));
  EXPECT_EQ(asked.mode, FileDialogOptions::Mode::Save);
  EXPECT_EQ(asked.default_path, "hoonk-history.csv");
  // The one nag makes a single day row. The four empty fields after the date are state, start, end
  // and seconds, which a day row leaves blank, and the last empty field is the reason. Lines end
  // in CRLF.
  EXPECT_EQ(
      testing::slurp(target),
      "row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,"
      "reason\r\n"
      "day,2026-03-29,,,,,0,1,0,0,0,\r\n");

  // A link already at the chosen name is replaced by the export, never followed to what it points at.
  testing::put(m_root / "victim", "someone's file");
  fs::remove(target);
  fs::create_symlink(m_root / "victim", target);
  // The export puts a new file in the place of the link. Writing through the link would have
  // overwritten the file it points at.
  EXPECT_EQ(call("export_history").value(), (json{{"path", target.string()}}));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(testing::slurp(m_root / "victim"), "someone's file");

  // A place that cannot hold a file: the error says so and nothing is left behind.
  testing::put(m_root / "plain-file", "x");
  // A regular file stands where the path needs a folder, so the file cannot be created whatever
  // the user's rights are.
  m_choose = [&](const FileDialogOptions&, FileDialogDone done) {
    done(std::vector<std::string>{(m_root / "plain-file" / "h.csv").string()});
  };
  Reply failed = call("export_history");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("Cannot export the history"), std::string::npos) << failed.error();
}

// The present stretches of one day, as "start-end" relative to `origin`.
std::vector<std::string> present_stretches(const json& day, std::int64_t origin) {
  // Gives "0-90000" for a stretch that starts at `origin` and lasts 90 seconds, so a stretch that
  // is missing, doubled or of the wrong length shows in one comparison.
  std::vector<std::string> found;
  for (const json& stretch : day["stretches"])
    if (stretch["state"] == "present")
      found.push_back(std::to_string(stretch["start"].get<std::int64_t>() - origin) + "-" +
                      std::to_string(stretch["end"].get<std::int64_t>() - origin));
  return found;
}

// The back end's own stretches (a film, a call, the lock) are kept for another try when their write fails, as
// the page's entries are: once the history takes writes again, each is written, once.
TEST_F(HistoryCommandsTest, APresenceStretchWhoseWriteFailedIsWrittenOnceWritesWorkAgain) {
  const json nag = json::array({{{"type", "nag"}, {"at", kMarch29 + 60'000}, {"utcOffset", 0}}});
  // Gets the store opened and its file made before the second connection asks for the lock.
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  auto other =
      sqlite::Database::open(m_root / "hoonk" / "history.sqlite3", sqlite::OpenMode::ReadWriteCreate);
  sqlite3_busy_timeout(other.value().handle(), 0);
  ASSERT_TRUE(other.value().exec("BEGIN IMMEDIATE"));
  const std::int64_t start = m_now;
  m_history->set_present({"call"});
  m_now += 90'000;
  m_steady += 90'000;
  m_history->set_present({});
  const json locked = {{"kept", false}, {"reason", "locked"}};
  ASSERT_TRUE(m_main.run_until([&] { return !m_told.empty() && m_told.back() == locked; }))
      << "the write waits out the busy timeout and fails";
  ASSERT_TRUE(other.value().exec("COMMIT"));

  // The page's next batch is written: the stretch follows at once.
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  // The default wait before a retry is 30 seconds, so the stretch came with the page's batch:
  // ask() writes the backlog after any work that leaves the store recording.
  EXPECT_EQ(present_stretches(call("load_history_day", {{"date", "2026-03-29"}}).value(), start),
            std::vector<std::string>{"0-90000"});
  // A second successful write would bring the stretch in again if the backlog had not been emptied
  // by the first.
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  EXPECT_EQ(present_stretches(call("load_history_day", {{"date", "2026-03-29"}}).value(), start),
            std::vector<std::string>{"0-90000"})
      << "written once";
}

// With no write of the page's to follow, the retry comes by itself after its wait.
TEST_F(HistoryCommandsTest, APresenceStretchWhoseWriteFailedIsTriedAgainByItself) {
  // Replaces the fixture's History by one with short waits: 100 ms, then 200, then 400 for each
  // later try. The default first wait of 30 seconds is longer than this test is ready to wait.
  m_history->finish();
  m_history = std::make_unique<History>(
      [file = m_root / "hoonk" / "history.sqlite3", console = m_console] {
        return std::make_unique<HistoryStore>(file, console, [] { return kMarch29; });
      },
      m_main.poster(), true, [this] { return m_now; }, [this] { return m_steady; }, HistoryRetry{100ms, 400ms});
  m_history->on_status_change([this](const json& status) { m_told.push_back(status); });
  const std::int64_t start = m_now;
  fail_one_presence_stretch();
  std::vector<std::string> found;
  // A retry answers no command, so the test asks for the day again every 100 ms until the stretch
  // shows up or 20 seconds have passed.
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       found.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
    found = present_stretches(call("load_history_day", {{"date", "2026-03-29"}}).value(), start);
  EXPECT_EQ(found, std::vector<std::string>{"0-60000"});
}

// A clear of the history drops what still waits for another try: nothing cleared comes back.
TEST_F(HistoryCommandsTest, AClearDropsWhatWaitsForAnotherTry) {
  const std::int64_t start = m_now;
  fail_one_presence_stretch();
  // The lock has been released by now, so the clear succeeds and takes the waiting stretch with
  // it.
  ASSERT_TRUE(call("clear_history"));
  const json nag = json::array({{{"type", "nag"}, {"at", kMarch29 + 60'000}, {"utcOffset", 0}}});
  // A successful write is what would carry a leftover backlog into the store, so it has to come
  // before the check.
  ASSERT_TRUE(call("record_history", {{"entries", nag}}));
  EXPECT_EQ(present_stretches(call("load_history_day", {{"date", "2026-03-29"}}).value(), start),
            std::vector<std::string>{});
}

TEST_F(HistoryCommandsTest, ClearEmptiesTheHistory) {
  ASSERT_TRUE(call("record_history",
                   {{"entries", json::parse(R"([{"type":"nag","at":1774774810000,"utcOffset":0}])")}}));
  EXPECT_EQ(call("clear_history").value(), json::object());
  // The day is still listed after the clear, only with a count of zero.
  EXPECT_EQ(call("load_history_days", kWeek).value()["days"][6]["nags"], 0);
}

TEST_F(HistoryCommandsTest, OtherNamesAreLeftToTheRestOfTheBackEnd) {
  bool answered = false;
  Responder responder([&](Reply) { answered = true; });
  EXPECT_FALSE(run_history_command("load_settings", json::object(), *m_history, m_choose, responder));
  EXPECT_FALSE(answered);
  // Answering with the same responder proves that the refused name did not move it away: had it
  // been taken, this call could not set `answered`.
  responder.resolve(nullptr);
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace hoonk
