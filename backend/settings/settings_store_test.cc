/*
 * Runs the store against real files in a temporary folder, with the console captured and the
 * answers of save() held in a queue that the test plays itself. A test puts its file in place,
 * then loaded() builds the store and reads it; the fixture's save() plays the queue until the
 * answer arrives. Tests of a slow or failing disk hand in their own write function, which runs on
 * the writer's thread, so what it shares with the test is atomic or under a mutex. Cases that
 * could hang or need fewer rights run in a child process and report by a string, empty on success.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "settings/settings_file.h"
#include "testing/bounded_child.h"
#include "testing/capturing_console.h"
#include "testing/posted_tasks.h"
#include "testing/temp_folder.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::put;
using testing::slurp;

// Sorted, because a directory iterator promises no order. Everything in the folder is listed, so
// comparing the result with one name also proves that no temporary file was left. A missing folder
// throws.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The gallery is empty here, so the active sound has to be a built-in one. Keys this leaves out,
// such as volume, keep the value the run had.
json page(std::int64_t threshold, bool repeat = true) {
  return json{{"idleThreshold", threshold},
              {"isRepeatEnabled", repeat},
              {"activeSoundId", "default"},
              {"sounds", json::array()},
              {"quietWhileFullScreen", true}};
}

// SetUp() only works out the paths: neither the folder nor the file is made, so a test decides
// what the store finds at its start.
class SettingsStoreTest : public testing::TempFolderTest {
 protected:
  SettingsStoreTest() : TempFolderTest("hoonk-settings") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    m_folder = m_root / "hoonk";
    m_file = m_folder / "settings.json";
  }
  // The console is taken at the time of the call, so a test that replaces m_console gets the new
  // one in its next store. load() has ended when this returns, so its problems are already on the
  // console.
  std::unique_ptr<SettingsStore> loaded(SettingsStore::WriteFile write_file = write_file_atomically) {
    auto store = std::make_unique<SettingsStore>(m_file, m_console, m_posted.poster(), std::move(write_file));
    store->load();
    return store;
  }
  // Saves and waits for the answer, playing the main loop meanwhile.
  Result<SettingsStore::Saved> save(SettingsStore& store, const json& settings) {
    // Filled by the queue while run_until() plays it on this thread, so it needs no lock.
    std::optional<Result<SettingsStore::Saved>> answer;
    store.save(settings, [&](const Result<SettingsStore::Saved>& saved) { answer = saved; });
    EXPECT_TRUE(m_posted.run_until([&] { return answer.has_value(); })) << "every save is answered";
    // If the wait gave up, the caller gets an error to report instead of reading an empty
    // optional.
    return answer ? *answer : Result<SettingsStore::Saved>(make_error("no answer"));
  }

  fs::path m_folder, m_file;
  std::shared_ptr<testing::CapturingConsole> m_console = std::make_shared<testing::CapturingConsole>();
  // Stores are locals of the tests, so their writer threads have ended before this queue goes.
  testing::PostedTasks m_posted;
};

TEST_F(SettingsStoreTest, NoFileMeansDefaultsAndNoWord) {
  auto store = loaded();
  EXPECT_EQ(store->current(), Settings{});
  EXPECT_TRUE(m_console->lines().empty());
  EXPECT_FALSE(fs::exists(m_file));  // nothing is written until something changes
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideWithOneLine) {
  // In turn: text cut off after a comma, valid JSON whose root is no object, a file of no bytes,
  // and bytes that are not UTF-8. The empty file counts as damaged, not as missing.
  for (const char* damaged : {"{\"idleThreshold\": 30,", "[1, 2]", "", "\xff\xfe garbage"}) {
    SCOPED_TRACE(damaged);
    // Each round starts from nothing, so the one name and the one line expected below belong to
    // this round alone.
    fs::remove_all(m_folder);
    m_console = std::make_shared<testing::CapturingConsole>();
    put(m_file, damaged);
    auto store = loaded();
    EXPECT_EQ(store->current(), Settings{});
    EXPECT_FALSE(fs::exists(m_file));
    auto names = files_in(m_folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].string().starts_with("settings.json.bad-")) << names[0];
    // Moving aside must keep the content byte for byte, so that the user can still rescue it by
    // hand.
    EXPECT_EQ(slurp(m_folder / names[0]), damaged);
    auto err = m_console->err_lines();
    ASSERT_EQ(err.size(), 1u);
    EXPECT_NE(err[0].find("is damaged"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find(names[0].string()), std::string::npos) << err[0];
  }
}

// What may sit at the settings file's place. Each is loaded in a child with a time and a memory limit, so a
// hang, a crash or a read without end fails its own case.
struct HostileCase {
  const char* what;
  // Runs in the test's own process with the parent folder already there, and puts the thing at
  // exactly the given path.
  std::function<void(const fs::path& file)> make;
  const char* reason;  // in the one line on standard error
};

// GoogleTest finds this by the argument's namespace and prints the description in a failure;
// without it the raw bytes of the struct would be shown.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

// The fixture is already a test class, so the parameter comes from the interface alone:
// TestWithParam would bring in a second ::testing::Test base.
class HostileSettingsFileTest : public SettingsStoreTest,
                                public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettingsFileTest, IsSetAsideAndTheDefaultsHold) {
  const HostileCase& c = GetParam();
  fs::create_directories(m_folder);
  c.make(m_file);
  // The two limits catch different faults: waiting on a pipe that has no writer runs into the ten
  // seconds, and reading /dev/zero without end runs into the 512 MiB (512 shifted by 20 bits).
  std::string result = testing::run_in_bounded_child(
      [&]() -> std::string {
        // The console, queue and store are made inside the child, so that the store's writer
        // thread belongs to it. The parent learns of the outcome through the returned string and
        // the folder on disk.
        auto console = std::make_shared<testing::CapturingConsole>();
        testing::PostedTasks posted;
        SettingsStore store(m_file, console, posted.poster());
        store.load();
        if (store.current() != Settings{}) return "the defaults do not hold";
        std::error_code ec;
        // symlink_status() looks at the link itself. A check that follows links would judge
        // /dev/zero instead, and would call a link with no target absent.
        if (fs::symlink_status(m_file, ec).type() != fs::file_type::not_found) return "it is still in place";
        auto err = console->err_lines();
        if (err.size() != 1) return "lines: " + json(console->lines().size()).dump();
        if (err[0].find(c.reason) == std::string::npos || err[0].find("moved it to") == std::string::npos)
          return "line: " + err[0];
        return "";
      },
      testing::ChildLimits{.time = 10s, .address_space = std::size_t{512} << 20});
  EXPECT_EQ(result, "");
  // Checked in the parent: the thing was renamed, not deleted, whatever kind it was.
  auto names = files_in(m_folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].string().starts_with("settings.json.bad-")) << names[0];
}

// Two cases have good syntax but too much nesting, one is too long, and three are not plain files.
// The folder is given something inside, so that it has content to lose if it were removed and not
// moved.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileSettingsFileTest,
    ::testing::Values(HostileCase{"nested a hundred thousand levels deep",
                                  [](const fs::path& file) {
                                    // 100000 lists inside the object make 100001 levels, enough to
                                    // overflow the stack of a parser that calls itself for each
                                    // level.
                                    put(file, "{\"idleThreshold\":30,\"x\":" + std::string(100000, '[') +
                                                  std::string(100000, ']') + "}");
                                  },
                                  "nested deeper than 64 levels"},
                      HostileCase{"nested 65 levels deep",
                                  [](const fs::path& file) {
                                    // The object is the first level and the 64 lists are the rest:
                                    // 65, one past the limit.
                                    put(file, "{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}");
                                  },
                                  "nested deeper than 64 levels"},
                      HostileCase{"a named pipe nobody writes",
                                  [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                                  "a named pipe, not a file"},
                      HostileCase{"a link to /dev/zero",
                                  [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                                  "a device, not a file"},
                      HostileCase{"larger than 1 MiB",
                                  [](const fs::path& file) {
                                    // Spaces after the object are valid JSON, so nothing but the
                                    // size can be refused. The object takes 20 bytes, which puts
                                    // the file 20 bytes over the limit.
                                    put(file,
                                        "{\"idleThreshold\":30}" + std::string(kMaxSettingsFileBytes, ' '));
                                  },
                                  "larger than 1 MiB"},
                      HostileCase{"a folder",
                                  [](const fs::path& file) { fs::create_directories(file / "inside"); },
                                  "a folder, not a file"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SettingsStoreTest, NestingUpToTheLimitAndAFileOfExactlyTheLimitAreRead) {
  // 64 levels: the object itself and 63 lists inside it.
  put(m_file, "{\"idleThreshold\":30,\"deep\":" + std::string(63, '[') + std::string(63, ']') + "}");
  // The store is a temporary that ends with this statement, so none is alive when the file is
  // replaced below.
  EXPECT_EQ(loaded()->current().idle_threshold, 30);
  std::string text = "{\"idleThreshold\":40}";
  // The object's own length is taken off the padding, so the file has exactly
  // kMaxSettingsFileBytes bytes.
  put(m_file, text + std::string(kMaxSettingsFileBytes - text.size(), ' '));
  EXPECT_EQ(loaded()->current().idle_threshold, 40);
  // The message is evaluated only when the check fails, so the first line is asked for only if
  // there is one.
  EXPECT_TRUE(m_console->err_lines().empty()) << m_console->err_lines()[0];
}

TEST_F(SettingsStoreTest, ALinkedFileIsReadThroughItsLink) {
  put(m_root / "dotfiles" / "hoonk.json", R"({"version":1,"idleThreshold":75})");
  fs::create_directories(m_folder);
  // A relative target counts from the link's own folder, so this leads to dotfiles beside hoonk. A
  // link as such is fine; the /dev/zero case above is refused for what it leads to.
  fs::create_symlink("../dotfiles/hoonk.json", m_file);
  EXPECT_EQ(loaded()->current().idle_threshold, 75);
  EXPECT_TRUE(m_console->err_lines().empty());
}

TEST_F(SettingsStoreTest, PartlyBadFileKeepsTheRestAndStaysInPlace) {
  put(m_file, R"({"version":1,"idleThreshold":"soon","isRepeatEnabled":false,"sounds":[{"id":"x"}]})");
  auto store = loaded();
  // The text threshold falls back to the default and the sound without a file is dropped, which
  // leaves the switch as the one difference from the defaults.
  Settings expected;
  expected.repeat = false;
  EXPECT_EQ(store->current(), expected);
  // The file still parses as an object, so it is not treated as damaged and the user's other
  // values stay where they are.
  EXPECT_TRUE(fs::exists(m_file));
  auto err = m_console->err_lines();
  // Two values are bad, yet they share one line, which the checks below search for both.
  ASSERT_EQ(err.size(), 1u);
  EXPECT_NE(err[0].find("idleThreshold"), std::string::npos) << err[0];
  EXPECT_NE(err[0].find("sounds[0] has no file"), std::string::npos) << err[0];
}

TEST_F(SettingsStoreTest, SaveWritesReadableJsonAndKeepsWhatItDoesNotKnow) {
  put(m_file, R"({"version":1,"idleThreshold":60,"theme":"dark",
                  "sounds":[{"id":"a","name":"A","file":"/a.mp3","volume":0.5}]})");
  auto store = loaded();
  json next = page(45, false);
  // The page sends no volume for "a". The store has to find the old entry by its id, even under a
  // new name, and carry the extra key over.
  next["sounds"] = json::array({{{"id", "a"}, {"name", "Renamed"}, {"file", "/a.mp3"}},
                                {{"id", "b"}, {"name", "B"}, {"file", "/b.wav"}}});
  auto saved = save(*store, next);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved.value().refused.empty());
  // The answer comes after the write has ended, so the file can be read at once without flush().
  json file = json::parse(slurp(m_file));
  EXPECT_EQ(file["version"], 1);
  EXPECT_EQ(file["idleThreshold"], 45);
  EXPECT_EQ(file["isRepeatEnabled"], false);
  EXPECT_EQ(file["theme"], "dark");
  EXPECT_EQ(file["sounds"][0]["name"], "Renamed");
  EXPECT_EQ(file["sounds"][0]["volume"], 0.5);
  // "b" is new, so there is no old entry whose extra keys it could take.
  EXPECT_FALSE(file["sounds"][1].contains("volume"));
  EXPECT_NE(slurp(m_file).find("\n  \""), std::string::npos) << "indented for a reader";
  EXPECT_EQ(files_in(m_folder), std::vector<fs::path>{"settings.json"});

  // A new start reads what was saved.
  auto again = loaded();
  EXPECT_EQ(again->current(), saved.value().settings);
}

struct RefusedCase {
  const char* what;
  // update() replaces whole top-level keys, so a change to "sounds" puts its list in place of the
  // good one and does not merge the entries.
  json change;  // merged into a save that is otherwise good
  // Expected as the refusal's key and also somewhere in the text of its reason.
  const char* key;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class OneBadValueTest : public SettingsStoreTest, public ::testing::WithParamInterface<RefusedCase> {};

// The page sends every value at once; one it got wrong must not cost the user the others.
TEST_P(OneBadValueTest, KeepsTheOthersAndNamesTheRefusedOne) {
  const RefusedCase& c = GetParam();
  auto store = loaded();
  // Gives the run values unlike the defaults (30 and not 180, and one sound), so that keeping the
  // old value can be told from falling back to a default.
  json first = page(30);
  first["sounds"] = json::array({{{"id", "a"}, {"name", "A"}, {"file", "/a.mp3"}}});
  ASSERT_TRUE(save(*store, first));
  const Settings before = store->current();

  json next = page(45, false);
  next["quietWhileFullScreen"] = false;
  next["sounds"] = first["sounds"];
  next.update(c.change);
  auto saved = save(*store, next);
  // A refused value does not fail the save: the result is a success that carries the refusal.
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved.value().refused.size(), 1u);
  EXPECT_EQ(saved.value().refused[0].key, c.key);
  EXPECT_NE(saved.value().refused[0].reason.find(c.key), std::string::npos)
      << saved.value().refused[0].reason;

  // The refused value holds what it held; every other value is the new one, in the run and in the file.
  json kept = settings_to_page_json(store->current());
  json expected = settings_to_page_json(before);
  // With "idleThreshold" as the refused key, for example, 30 stays from the first save while both
  // switches turn to false from the second. Keys the save did not send stay as they were before.
  for (auto& [key, value] : next.items())
    if (key != c.key) expected[key] = value;
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(settings_to_page_json(saved.value().settings), expected);
  // A second store reads the file, which shows that the disk holds the same mix as the run.
  EXPECT_EQ(settings_to_page_json(loaded()->current()), expected);
}

// 9007199254740992.0 is two to the power of 53: a whole number, so the fraction check alone would
// let it through. The last case differs from loading, where an entry without a file is dropped and
// the others stay; a save refuses the list as a whole.
INSTANTIATE_TEST_SUITE_P(
    Values, OneBadValueTest,
    ::testing::Values(
        RefusedCase{"threshold as text", {{"idleThreshold", "10"}}, "idleThreshold"},
        RefusedCase{"threshold past what the page holds exactly",
                    {{"idleThreshold", 9007199254740992.0}},
                    "idleThreshold"},
        RefusedCase{"threshold with a fraction", {{"idleThreshold", 1.5}}, "idleThreshold"},
        RefusedCase{"switch as null", {{"isRepeatEnabled", nullptr}}, "isRepeatEnabled"},
        RefusedCase{"empty sound id", {{"activeSoundId", ""}}, "activeSoundId"},
        RefusedCase{"a sound without its file: the list stays whole",
                    {{"sounds", json::array({{{"id", "a"}, {"name", "A"}}, {{"id", "b"}, {"file", "/b"}}})}},
                    "sounds"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SettingsStoreTest, AbsentValuesKeepWhatTheRunHasAndNonObjectsAreRefused) {
  auto store = loaded();
  ASSERT_TRUE(save(*store, page(30, false)));
  // An object with a single key is a complete save: the repeat switch, turned off just before, has
  // to stay off.
  auto saved = save(*store, json{{"idleThreshold", 90}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(store->current().idle_threshold, 90);
  EXPECT_FALSE(store->current().repeat);
  // With no object there are no values to pick from, so the save itself fails, unlike one with a
  // single bad value.
  for (const json& bad : {json::array(), json("180"), json(nullptr)}) EXPECT_FALSE(save(*store, bad)) << bad;
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 90);
}

// Temporary files beside the settings: a crash's leftovers go, another running Hoonk's file being written
// stays.
TEST_F(SettingsStoreTest, OnlyAbandonedTemporaryFilesAreRemoved) {
  // A leftover goes only when its name belongs to this settings file, it is old enough and nobody
  // holds a lock on it. Each row that must stay breaks exactly one of these.
  struct Case {
    const char* name;
    std::chrono::minutes age;
    bool locked;
    bool removed;
  };
  const Case cases[] = {
      {"settings.json.tmp-Crash1", 10min, false, true},
      {"settings.json.tmp-Fresh1", 0min, false, false},  // made a moment ago: its writer is about to lock it
      {"settings.json.tmp-Slow01", 10min, true, false},  // a writer on a slow disk holds it
      {"other.json.tmp-Crash2", 10min, false, false},    // not ours
  };
  put(m_file, R"({"version":1,"idleThreshold":600})");
  std::vector<int> locks;
  for (const Case& c : cases) {
    const fs::path path = m_folder / c.name;
    // JSON cut off in the middle, as an interrupted write leaves it.
    put(path, R"({"version":1,"idleThr)");
    const auto when = std::chrono::system_clock::now() - c.age;
    // Access time first, then modification time, both set back by the same age in whole seconds.
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                               {std::chrono::system_clock::to_time_t(when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (c.locked) {
      // Another process's lock: a descriptor of our own would share nothing with the store's, as flock
      // locks belong to the open file.
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      // Closing the descriptor gives up the lock, so it stays open until the store has loaded and
      // the results are checked.
      locks.push_back(fd);
    }
  }
  auto store = loaded();
  EXPECT_EQ(store->current().idle_threshold, 600);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(m_folder / c.name), !c.removed) << c.name;
  // Clearing away leftovers is no problem the user has to hear of.
  EXPECT_TRUE(m_console->lines().empty());
  for (int fd : locks) ::close(fd);
}

// Two Hoonks of one user (two sessions, or no session bus) share the file: one restarting must never take
// away the file the other is writing.
TEST_F(SettingsStoreTest, TwoStoresSaveIntoOneFolderWhileOneRestarts) {
  auto writer = loaded();
  std::atomic<bool> done{false};
  std::thread restarts([&] {
    while (!done) {
      testing::PostedTasks posted;
      // This thread uses a console and a queue of its own; the path is what it shares with the
      // fixture. The queue is declared before the store and so outlives it.
      SettingsStore other(m_file, std::make_shared<testing::CapturingConsole>(), posted.poster());
      other.load();
    }
  });
  // Failures are counted and not asserted inside the loop: leaving the test early would destroy a
  // thread that is not joined, which ends the process.
  int failed = 0;
  std::string first_error;
  for (int i = 0; i < 200; ++i) {
    auto saved = save(*writer, page(1000 + i));
    // The count goes up only when a save failed, since && stops at the first false, so the text of
    // the first failure is the one kept.
    if (!saved && failed++ == 0) first_error = saved.error();
  }
  // Has to come before join(), or the loop in the other thread would never end.
  done = true;
  restarts.join();
  EXPECT_EQ(failed, 0) << first_error;
  // Each save waits for its answer before the next begins, so the last one, 1000 + 199, is what
  // the file holds.
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 1199);
}

TEST_F(SettingsStoreTest, NewerFileIsReadButNeverOverwritten) {
  const std::string newer = R"({"version":2,"idleThreshold":90,"schedule":{"weekdays":true}})";
  put(m_file, newer);
  auto store = loaded();
  EXPECT_EQ(store->current().idle_threshold, 90);
  ASSERT_EQ(m_console->err_lines().size(), 1u);
  EXPECT_NE(m_console->err_lines()[0].find("newer"), std::string::npos);

  auto saved = save(*store, page(10));
  // The refusal to write comes as an error, although the run takes the value.
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("not saved"), std::string::npos) << saved.error();
  EXPECT_EQ(store->current().idle_threshold, 10);  // the run goes on with the change
  // Compared as text, so even a rewrite with equal values would show.
  EXPECT_EQ(slurp(m_file), newer);
}

TEST_F(SettingsStoreTest, UnwritableFolderSaysSoOnceAndTheRunGoesOn) {
  fs::create_directories(m_folder);
  ::chmod(m_root.c_str(), 0755);
  ::chmod(m_folder.c_str(), 0555);
  // Permission bits do not hold back root, so the saves run without its rights. The outer folder
  // is open to other users and the inner one can be read but not written.
  std::string result = testing::run_unprivileged([&] {
    auto store = loaded();  // in the child, so that its writer thread is there
    auto first = save(*store, page(10));
    auto second = save(*store, page(20));
    if (first || second) return std::string("a save into a read-only folder succeeded");
    if (first.error().find("not saved") == std::string::npos) return first.error();
    if (store->current().idle_threshold != 20) return std::string("the run lost the change");
    // Both saves fail, and both callers are told, but the console gets one line for the whole run
    // of failures.
    if (m_console->err_lines().size() != 1) return "lines: " + json(m_console->err_lines()).dump();
    if (m_console->err_lines()[0].find("Cannot save settings") == std::string::npos)
      return m_console->err_lines()[0];
    return std::string();
  });
  EXPECT_EQ(result, "");
  EXPECT_TRUE(files_in(m_folder).empty()) << "no temporary file is left behind";
}

// Saves from two threads at once, with the disk stalling the first write until both are through: the writes
// never overlap, the callers never wait on the disk, and the file ends with the last settings the run holds.
TEST_F(SettingsStoreTest, QuickSavesFromTwoThreadsNeverInterleave) {
  // Declared before the store, so they outlive its writer thread, which uses them by reference.
  std::atomic<int> writing{0}, most_at_once{0}, writes{0};
  std::atomic<bool> savers_done{false};
  auto store = loaded([&](const fs::path& file, std::string_view text) {
    int now = ++writing;
    most_at_once = std::max(most_at_once.load(), now);
    // Only the first write stalls, for at most 500 times 10 ms, about five seconds.
    if (writes++ == 0) {
      // Stalled until the savers are through (bounded, so that a store that makes them wait still ends).
      for (int i = 0; i < 500 && !savers_done; ++i) std::this_thread::sleep_for(10ms);
    }
    auto written = write_file_atomically(file, text);
    --writing;
    return written;
  });
  constexpr int kSaves = 40;
  // The answers are played on this thread by run_until() below, not on the savers' threads.
  std::atomic<int> answered{0}, failed{0};
  auto saver = [&](std::int64_t base) {
    for (int i = 0; i < kSaves; ++i)
      store->save(page(base + i), [&](const Result<SettingsStore::Saved>& saved) {
        ++answered;
        failed += !saved;
      });
  };
  std::thread a(saver, 1000), b(saver, 2000);
  a.join();
  b.join();
  // Set after both joins, so the first write is held back while the savers finish; from here on
  // the disk is quick.
  savers_done = true;
  ASSERT_TRUE(m_posted.run_until([&] { return answered == 2 * kSaves; }));
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(most_at_once, 1);
  // 80 saves are made, but those that arrive during the stalled write wait together, and the
  // writer takes the latest text.
  EXPECT_LT(writes, 2 * kSaves) << "saves made while the disk was busy are written together";
  json file = json::parse(slurp(m_file));
  EXPECT_EQ(file["idleThreshold"], store->current().idle_threshold);
  // Which thread saves last is open, but each one saves in rising order, so the last value is 1039
  // or 2039.
  EXPECT_TRUE(file["idleThreshold"] == 1000 + kSaves - 1 || file["idleThreshold"] == 2000 + kSaves - 1);
  EXPECT_EQ(files_in(m_folder), std::vector<fs::path>{"settings.json"});
}

// A disk that takes its time: the caller (the main loop) goes on at once, a burst of saves becomes one
// write of the latest settings, and each save hears of the write that holds it.
TEST_F(SettingsStoreTest, ABurstOfSavesWhileTheDiskIsSlowIsOneWriteOfTheLatest) {
  // Guards the list, the permit and the failure text, which the writer's thread and the test both
  // use.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::int64_t> written;  // idleThreshold of each write begun
  bool release = false;
  std::optional<std::string> fail_with;
  auto store = loaded([&](const fs::path&, std::string_view text) -> Result<void> {
    std::unique_lock lock(mutex);
    // Noted before the wait, so the test can tell that a write has begun while it still hangs.
    written.push_back(json::parse(text)["idleThreshold"].get<std::int64_t>());
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    // The permit is used up here, so one release ends one write and the next has to wait for its
    // own.
    release = false;
    // Read after the wait, so a failure set while the write hangs still applies to it.
    if (fail_with) return make_error(*fail_with);
    return {};
  });
  // Needs no lock: the answers are played by m_posted on the test's thread.
  std::vector<std::pair<std::int64_t, std::string>> answers;  // the threshold of each save, and its outcome
  auto save_threshold = [&](std::int64_t threshold) {
    store->save(page(threshold), [&, threshold](const Result<SettingsStore::Saved>& saved) {
      answers.emplace_back(
          threshold, saved ? "kept " + std::to_string(saved.value().settings.idle_threshold) : saved.error());
    });
  };
  auto let_one_write_end = [&] {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  };
  // Counts writes begun, not ended. False after ten seconds, so a store that never writes fails
  // the test and does not hang it.
  auto wait_for_writes = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return written.size() >= count; });
  };

  save_threshold(1);
  // The first write must have begun before the burst, or its value could be replaced by a later
  // one and never be written.
  ASSERT_TRUE(wait_for_writes(1));
  // The first write hangs on the disk; these return at once all the same, and the run has them.
  for (std::int64_t t : {12, 120, 121}) save_threshold(t);
  EXPECT_EQ(store->current().idle_threshold, 121);
  EXPECT_EQ(m_posted.run(), 0) << "nothing is answered before its write ends";

  let_one_write_end();
  // The second write begins with 121 and hangs in its turn, so only the save of 1 can be answered
  // yet.
  ASSERT_TRUE(wait_for_writes(2));
  ASSERT_TRUE(m_posted.run_until([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], std::make_pair(std::int64_t{1}, std::string("kept 1")));
  {
    std::lock_guard lock(mutex);
    fail_with = "No space left on device";
  }
  let_one_write_end();
  // One failed write answers three saves at once: 12, 120 and 121 were all waiting on it.
  ASSERT_TRUE(m_posted.run_until([&] { return answers.size() == 4; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(written, (std::vector<std::int64_t>{1, 121})) << "12 and 120 were never written";
  }
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(answers[i].second, "settings are not saved: No space left on device") << answers[i].first;
  // The line is for the failed write, not for each of the three saves it held. No write is left
  // hanging, so the store can end without another release.
  ASSERT_EQ(m_console->err_lines().size(), 1u);
  EXPECT_NE(m_console->err_lines()[0].find("Cannot save settings"), std::string::npos);
}

TEST_F(SettingsStoreTest, ASaveStillUnderWayReachesTheDiskBeforeTheStoreGoes) {
  // The delay keeps a write under way, or still waiting, when flush() and the destruction below
  // are reached.
  auto store = loaded([](const fs::path& file, std::string_view text) {
    std::this_thread::sleep_for(50ms);
    return write_file_atomically(file, text);
  });
  // A save may come without a callback when nobody needs its answer.
  store->save(page(1), nullptr);
  store->save(page(77), nullptr);
  store->flush();
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 77);
  store->save(page(78), nullptr);
  // Destruction alone must wait for the pending write: there is no flush() between this and the
  // save of 78.
  store.reset();
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 78);
}

// On the way out the writer's thread ends after its last write: a save after that is the run's only and says so.
TEST_F(SettingsStoreTest, FinishWritesWhatIsPendingThenASaveIsNotKept) {
  auto store = loaded([](const fs::path& file, std::string_view text) {
    std::this_thread::sleep_for(50ms);
    return write_file_atomically(file, text);
  });
  store->save(page(79), nullptr);
  store->finish();
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 79);
  // The writer's thread is gone, yet the answer still arrives through the queue, so a caller is
  // not left waiting.
  auto late = save(*store, page(80));
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().find("Hoonk is ending"), std::string::npos) << late.error();
  EXPECT_EQ(store->current().idle_threshold, 80);
  store.reset();
  // Destroying the store after finish() writes nothing more: 80 was in memory alone and the file
  // keeps 79.
  EXPECT_EQ(json::parse(slurp(m_file))["idleThreshold"], 79);
}

TEST_F(SettingsStoreTest, ListenersHearTheCurrentSettingsThenEveryChange) {
  put(m_file, R"({"version":1,"quietWhileFullScreen":false})");
  // Built by hand and not by loaded(), as the listener has to be there before load() runs.
  SettingsStore store(m_file, m_console, m_posted.poster());
  std::vector<bool> heard;
  store.on_change([&](const Settings& s) { heard.push_back(s.quiet_while_full_screen); });
  store.load();
  json next = page(30);
  next["quietWhileFullScreen"] = true;
  ASSERT_TRUE(save(store, next));
  auto refused = save(store, json{{"quietWhileFullScreen", "no"}});  // refused: nothing changed, nobody hears
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused.value().refused.size(), 1u);
  // True is the default heard on joining, false comes from the file and true from the save. The
  // refused save adds no fourth entry.
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace hoonk
