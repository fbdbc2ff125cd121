/*
 * Drives the audio worker with a fake output and fake sinks in place of a sound device, and judges
 * it mainly by the ordered list of console lines. The fakes write to the same console as the
 * worker, so a line such as "[sink 1] released" shows when a sink was dropped relative to the
 * worker's own messages. A test starts the worker, sends commands through AudioState, then closes
 * the sending end and waits for the thread before it compares, because until then lines may still
 * arrive. FakeControl is shared between the test and the worker's thread and steers the fakes
 * while they run.
 */
#include "audio/audio_worker.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_state.h"
#include "audio/audio_test_support.h"
#include "testing/capturing_console.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::CapturingConsole;
using testing::ConsoleLine;

// The upper bound for each wait on the worker, so that a stuck worker fails its test instead of
// hanging it.
constexpr auto kWait = 5s;

// What the test tells the fake output, and what the fake tells the test. The fake writes its own events
// ("[sink 1] created") to the console as well, so one list shows their order against the worker's lines.
struct FakeControl {
  // Compared with >=, so 2 lets sink 1 through and fails sink 2 and every later one. The default,
  // 1 << 30, lies far beyond the number of sinks a test creates.
  std::atomic<int> fail_sinks_from{1 << 30};  // the number of the first sink that cannot be created
  // Read when a play begins: true leaves the sink already silent, so its first is_sounding answers
  // false.
  std::atomic<bool> sounds_end_at_once{false};
  // False ends every sound as if its file had run out, without an error.
  std::atomic<bool> sounding{true};
  std::atomic<bool> output_lost{false};  // the output goes away under every sound
  // Counts every is_sounding call, whatever the answer, so a test can tell whether the worker is
  // still polling.
  std::atomic<int> sounding_checks{0};
  // Guards opened_on, which the worker's thread writes and the test reads. The other fields are
  // atomics and need no lock.
  std::mutex mutex;
  std::optional<std::thread::id> opened_on;
};

// Stands for one sound. The worker silences a sound by destroying its sink, so the line from the
// destructor marks the moment the sound stops.
class FakeSink final : public AudioSink {
 public:
  FakeSink(int number, std::shared_ptr<Console> console, std::shared_ptr<FakeControl> control)
      : m_name("[sink " + std::to_string(number) + "]"), m_console(console), m_control(control) {
    m_console->out(m_name + " created");
  }
  ~FakeSink() override { m_console->out(m_name + " released"); }

  // Receives the content of the file, not its path. Volume and fade are written only when they
  // differ from the defaults: 40 and 3000 give "play A at 40% rising over 3000 ms", full volume
  // without a fade gives just "play A".
  Result<void> play(std::vector<std::byte> file, PlayOptions options) override {
    std::string content(reinterpret_cast<const char*>(file.data()), file.size());
    // Returns before a line is written or m_sounding is set, so a sink that could not decode
    // leaves only its created and released lines.
    if (content.starts_with("bad")) return make_error("fake decode error");
    std::string how;
    if (options.volume != kFullVolume) how += " at " + std::to_string(options.volume) + "%";
    if (options.fade_in.count()) how += " rising over " + std::to_string(options.fade_in.count()) + " ms";
    m_console->out(m_name + " play " + content + how);
    m_sounding = !m_control->sounds_end_at_once;
    return {};
  }
  void set_volume(int volume) override { m_console->out(m_name + " volume " + std::to_string(volume) + "%"); }
  // Three answers: true while the sound runs, false once it has ended, an error when the output
  // went away under it.
  Result<bool> is_sounding() override {
    ++m_control->sounding_checks;
    // Only a running sound can lose its output. Clearing m_sounding first makes the error come
    // once per sink; a further call would answer false.
    if (m_sounding && m_control->output_lost) {
      m_sounding = false;
      return make_error("fake output gone");
    }
    return m_sounding && m_control->sounding;
  }

 private:
  std::string m_name;
  std::shared_ptr<Console> m_console;
  std::shared_ptr<FakeControl> m_control;
  bool m_sounding = false;
};

// Hands out sinks numbered from 1. The count belongs to this output, so a newly opened one would
// begin at 1 again.
class FakeOutput final : public AudioOutput {
 public:
  FakeOutput(std::shared_ptr<Console> console, std::shared_ptr<FakeControl> control)
      : m_console(console), m_control(control) {}
  ~FakeOutput() override { m_console->out("[output] released"); }

  Result<std::unique_ptr<AudioSink>> create_sink() override {
    // The number is used up even when creation fails. With fail_sinks_from at 2 the first call
    // compares 1 and succeeds, the second compares 2 and fails.
    if (++m_sinks >= m_control->fail_sinks_from) return make_error("fake sink failure");
    return std::unique_ptr<AudioSink>(new FakeSink(m_sinks, m_console, m_control));
  }

 private:
  std::shared_ptr<Console> m_console;
  std::shared_ptr<FakeControl> m_control;
  int m_sinks = 0;
};

// Holds both sides of a running worker: m_state owns the sending end and m_worker the thread. The
// worker ends only after the sending end is gone, so every way of shutting down closes m_state
// first and waits second.
class AudioWorkerTest : public ::testing::Test {
 protected:
  // The contents differ from the names, so "play A" proves that the file was read and its bytes
  // reached the sink. "missing" is left out on purpose, and "folder" exists but cannot be read as
  // a file.
  AudioWorkerTest() {
    testing::write_file(m_dir / "a", "A");
    testing::write_file(m_dir / "b", "B");
    testing::write_file(m_dir / "bad", "bad data");
    std::filesystem::create_directory(m_dir / "folder");
  }

  // For tests that need nothing special of the opener. It starts the worker before any command is
  // sent.
  void spawn() {
    auto [tx, rx] = make_channel<AudioCommand>();
    m_state.emplace(std::move(tx));
    // Captures shared pointers by value rather than the fixture, because the opener runs on the
    // worker's thread.
    AudioOutputOpener opener = [console = m_console, control = m_control]() {
      {
        std::lock_guard lock(control->mutex);
        control->opened_on = std::this_thread::get_id();
      }
      return Result<std::unique_ptr<AudioOutput>>(std::make_unique<FakeOutput>(console, control));
    };
    start(std::move(rx), opener);
  }
  // A failed assertion returns from this helper only and leaves m_worker empty, which the
  // destructor allows for.
  void start(Receiver<AudioCommand> rx, AudioOutputOpener opener, PlayResultHandler on_result = {}) {
    auto spawned = spawn_audio_worker(std::move(rx), std::move(opener), m_console, std::move(on_result));
    ASSERT_TRUE(spawned.ok());
    m_worker.emplace(std::move(spawned).value());
  }
  ~AudioWorkerTest() override {
    // No worker outlives its test.
    m_state.reset();
    // After end_worker this waits a second time on the same worker, so wait_until_ended must also
    // return true for a thread that has already been joined.
    if (m_worker) {
      EXPECT_TRUE(m_worker->wait_until_ended(kWait));
    }
  }

  // "play a" plays the file a in the test's folder, "play a 40 3000" at 40 % rising over 3 s, "volume 40"
  // sets the volume, "stop" stops.
  void send(std::string_view command) {
    if (command == "stop") {
      ASSERT_TRUE(m_state->send(Stop{}).ok());
    } else if (command.starts_with("volume ")) {
      // 7 is the length of "volume ", so "volume 40" leaves "40" for stoi.
      ASSERT_TRUE(m_state->send(SetVolume{std::stoi(std::string(command.substr(7)))}).ok());
    } else {
      ASSERT_TRUE(command.starts_with("play ")) << command;
      // Split at spaces only: a name may hold other whitespace.
      std::vector<std::string> words;
      // "a 40 3000" yields "a", "40" and "3000": each pass takes the text up to the next space,
      // and the pass that finds none takes the rest and leaves. At least one word is always added,
      // so words[0] exists below.
      for (std::string_view rest = command.substr(5);;) {
        auto space = rest.find(' ');
        words.emplace_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
      }
      Play play{path(words[0])};
      // Without a second word the Play carries no volume of its own, and the level from the last
      // SetVolume applies.
      if (words.size() > 1) play.volume = std::stoi(words[1]);
      if (words.size() > 2) play.fade_in = std::chrono::milliseconds(std::stoi(words[2]));
      ASSERT_TRUE(m_state->send(std::move(play)).ok());
    }
  }
  std::string path(std::string_view name) const { return (m_dir / name).string(); }
  std::string dir() const { return m_dir.path().string(); }

  // Each line as "out: text" or "err: text".
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& l : m_console->lines()) {
      out.push_back((l.stream == ConsoleLine::Stream::Out ? "out: " : "err: ") + l.text);
    }
    return out;
  }

  // Closes the sending end, which ends the worker, and waits for its thread to end.
  void end_worker() {
    // Commands still queued are not lost: the receiving end hands out every queued message before
    // it reports that the sender is gone. Tests can therefore send and end at once.
    m_state->close();
    ASSERT_TRUE(m_worker->wait_until_ended(kWait)) << "the worker did not end";
    // The thread has been joined by now, so the list is final.
    auto l = m_console->out_lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "[output] released") << "the output goes before the thread ends";
  }

  testing::TempDir m_dir;
  // The console and the control are shared with the worker's thread. If a worker failed to end in
  // time, it would still write to live objects after the fixture is gone.
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
  std::shared_ptr<FakeControl> m_control = std::make_shared<FakeControl>();
  // Empty until a test has made its channel, since some tests queue commands or build their own
  // opener before the worker starts.
  std::optional<AudioState> m_state;
  std::optional<AudioWorker> m_worker;
};

// One row of the table below. The rows are filled by position, so a row that sets a later flag has
// to spell out the defaults before it, as in "1 << 30, true".
struct Scenario {
  std::string name;
  std::vector<std::string_view> commands;
  // Every line up to the worker's end, "<dir>" standing for the test's folder.
  std::vector<std::string> lines;
  int fail_sinks_from = 1 << 30;
  bool sounds_end_at_once = false;
  bool output_lost = false;
};
// Found by GoogleTest through argument-dependent lookup; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class AudioWorkerScenarioTest : public AudioWorkerTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(AudioWorkerScenarioTest, WritesTheseLinesInThisOrder) {
  const Scenario& s = GetParam();
  // Set before spawn, so that the fakes see these values from the worker's first action on.
  m_control->fail_sinks_from = s.fail_sinks_from;
  m_control->sounds_end_at_once = s.sounds_end_at_once;
  m_control->output_lost = s.output_lost;
  spawn();
  // Sent without waiting between commands. The order of the lines is still fixed, because the
  // worker finishes one message before it takes the next.
  for (auto command : s.commands) send(command);
  end_worker();

  std::vector<std::string> expected;
  for (std::string line : s.lines) {
    // Searches from the front again after each replacement, so a line may hold several
    // placeholders. It ends because the folder's own path does not contain "<dir>".
    for (auto at = line.find("<dir>"); at != std::string::npos; at = line.find("<dir>")) {
      // 5 is the length of "<dir>"; with a folder /tmp/x, "<dir>/a" becomes "/tmp/x/a".
      line.replace(at, 5, dir());
    }
    expected.push_back(line);
  }
  EXPECT_EQ(lines(), expected);
}

// Closes the lines of a Play that sounds; a Play that fails has an error line instead.
const std::string kStarting = "out: Audio starting... 🔈";
// Written for every Stop, even with nothing playing, and before the sink is released.
const std::string kStop = "out: Told to Stop 🔇";

// A Play releases the old sink and creates the new one before it opens the file, so even a missing
// file silences the previous sound. In the lost-output row the error must precede the Stop,
// although that Stop may already be queued. In the volume row, 70 changes sink 1 and carries over
// to "play b"; "play a 100" prints no level because 100 is full volume; 20 arrives while nothing
// plays, writes nothing, and shows up in the last Play.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AudioWorkerScenarioTest,
    ::testing::Values(
        Scenario{"PlayThenStop",
                 {"play a", "stop"},
                 {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A",
                  kStarting, kStop, "out: [sink 1] released", "out: [output] released"}},
        Scenario{
            "PlayWhilePlayingStopsTheOldSoundFirst",
            {"play a", "play b"},
            {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A", kStarting,
             R"(out: Told to Play: "<dir>/b")", "out: [sink 1] released", "out: [sink 2] created",
             "out: [sink 2] play B", kStarting, "out: [sink 2] released", "out: [output] released"}},
        Scenario{
            "SameFileTwiceRestartsIt",
            {"play a", "play a"},
            {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A", kStarting,
             R"(out: Told to Play: "<dir>/a")", "out: [sink 1] released", "out: [sink 2] created",
             "out: [sink 2] play A", kStarting, "out: [sink 2] released", "out: [output] released"}},
        Scenario{"StopWithNothingPlaying", {"stop"}, {kStop, "out: [output] released"}},
        Scenario{"TwoStops",
                 {"play a", "stop", "stop"},
                 {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A",
                  kStarting, kStop, "out: [sink 1] released", kStop, "out: [output] released"}},
        Scenario{"StopAfterTheSoundEndedByItself",
                 {"play a", "stop"},
                 {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A",
                  kStarting, kStop, "out: [sink 1] released", "out: [output] released"},
                 1 << 30,
                 true},
        Scenario{
            "MissingFileStillSilencesThePreviousSound",
            {"play a", "play missing", "stop"},
            {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A", kStarting,
             R"(out: Told to Play: "<dir>/missing")", "out: [sink 1] released", "out: [sink 2] created",
             R"(err: Failed to open file at "<dir>/missing": No such file or directory)",
             "out: [sink 2] released", kStop, "out: [output] released"}},
        Scenario{"FolderIsAnOpenFailure",
                 {"play folder"},
                 {R"(out: Told to Play: "<dir>/folder")", "out: [sink 1] created",
                  R"(err: Failed to open file at "<dir>/folder": Is a directory)", "out: [sink 1] released",
                  "out: [output] released"}},
        Scenario{"UndecodableFileStillSilencesThePreviousSound",
                 {"play a", "play bad", "play b"},
                 {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A",
                  kStarting, R"(out: Told to Play: "<dir>/bad")", "out: [sink 1] released",
                  "out: [sink 2] created", R"(err: Failed to decode audio at "<dir>/bad": fake decode error)",
                  "out: [sink 2] released", R"(out: Told to Play: "<dir>/b")", "out: [sink 3] created",
                  "out: [sink 3] play B", kStarting, "out: [sink 3] released", "out: [output] released"}},
        Scenario{"SinkFailureStillSilencesThePreviousSound",
                 {"play a", "play b", "stop"},
                 {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A",
                  kStarting, R"(out: Told to Play: "<dir>/b")", "out: [sink 1] released",
                  "err: Failed to create sink: fake sink failure", kStop, "out: [output] released"},
                 2},
        Scenario{
            "OutputLostUnderASoundIsSaidOnceAndTheNextPlayStartsAfresh",
            {"play a", "stop", "play b"},
            {R"(out: Told to Play: "<dir>/a")", "out: [sink 1] created", "out: [sink 1] play A", kStarting,
             R"(err: Failed to play audio at "<dir>/a": fake output gone)", "out: [sink 1] released", kStop,
             R"(out: Told to Play: "<dir>/b")", "out: [sink 2] created", "out: [sink 2] play B", kStarting,
             R"(err: Failed to play audio at "<dir>/b": fake output gone)", "out: [sink 2] released",
             "out: [output] released"},
            1 << 30,
            false,
            true},
        Scenario{"AVolumeReachesThePlayingSoundAndTheLaterOnesWithoutTheirOwn",
                 {"play a 40 3000", "volume 70", "play b", "play a 100", "volume 5", "stop", "volume 20",
                  "play b"},
                 {R"(out: Told to Play: "<dir>/a")",
                  "out: [sink 1] created",
                  "out: [sink 1] play A at 40% rising over 3000 ms",
                  kStarting,
                  "out: [sink 1] volume 70%",
                  R"(out: Told to Play: "<dir>/b")",
                  "out: [sink 1] released",
                  "out: [sink 2] created",
                  "out: [sink 2] play B at 70%",
                  kStarting,
                  R"(out: Told to Play: "<dir>/a")",
                  "out: [sink 2] released",
                  "out: [sink 3] created",
                  "out: [sink 3] play A",
                  kStarting,
                  "out: [sink 3] volume 5%",
                  kStop,
                  "out: [sink 3] released",
                  R"(out: Told to Play: "<dir>/b")",
                  "out: [sink 4] created",
                  "out: [sink 4] play B at 20%",
                  kStarting,
                  "out: [sink 4] released",
                  "out: [output] released"}},
        Scenario{"PathIsQuoted",
                 {"play we\"ird\nname"},
                 {R"(out: Told to Play: "<dir>/we\"ird\nname")", "out: [sink 1] created",
                  R"(err: Failed to open file at "<dir>/we\"ird\nname": No such file or directory)",
                  "out: [sink 1] released", "out: [output] released"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(AudioWorkerTest, OpensTheOutputOnItsOwnThread) {
  spawn();
  send("stop");
  end_worker();
  std::lock_guard lock(m_control->mutex);
  // No Play was sent, so a value here also proves that the worker opens the output at its start
  // and not at the first Play.
  ASSERT_TRUE(m_control->opened_on.has_value());
  // Thread ids may be reused once a thread has ended, but not the id of this running thread, so
  // the comparison holds.
  EXPECT_NE(*m_control->opened_on, std::this_thread::get_id());
}

TEST_F(AudioWorkerTest, MessagesSentBeforeTheWorkerStartsWaitInTheQueue) {
  auto [tx, rx] = make_channel<AudioCommand>();
  m_state.emplace(std::move(tx));
  // Sent while no worker exists yet; the channel alone keeps both commands, in order, until start
  // hands over the receiving end.
  send("play a");
  send("stop");
  AudioOutputOpener opener = [console = m_console, control = m_control]() {
    return Result<std::unique_ptr<AudioOutput>>(std::make_unique<FakeOutput>(console, control));
  };
  start(std::move(rx), opener);
  end_worker();
  EXPECT_EQ(m_console->out_lines(),
            (std::vector<std::string>{"Told to Play: \"" + path("a") + "\"", "[sink 1] created",
                                      "[sink 1] play A", "Audio starting... 🔈", "Told to Stop 🔇",
                                      "[sink 1] released", "[output] released"}));
}

// A sound server that comes up after the app: the first line says there is no output, each Play before it
// exists fails with one line of its own, and the first Play after it sounds.
TEST_F(AudioWorkerTest, WithoutAnOutputEachPlayTriesAgainUntilOneOpens) {
  auto [tx, rx] = make_channel<AudioCommand>();
  m_state.emplace(std::move(tx));
  // Shared pointers, because the opener is handed to the worker's thread while the test goes on
  // reading and setting these values.
  auto opens = std::make_shared<std::atomic<int>>(0);
  auto available = std::make_shared<std::atomic<bool>>(false);
  AudioOutputOpener opener = [console = m_console, control = m_control, opens, available]() {
    // Counts failed attempts too.
    ++*opens;
    if (!*available) return Result<std::unique_ptr<AudioOutput>>(make_error("no device here"));
    return Result<std::unique_ptr<AudioOutput>>(std::make_unique<FakeOutput>(console, control));
  };
  start(std::move(rx), opener);
  ASSERT_TRUE(m_console->wait_for_lines(1, kWait));

  send("play a");
  send("stop");
  // The four lines are the failed opening, the Play, its error and the Stop. Without this wait the
  // output could become available before "play a" is handled, and that Play would sound.
  ASSERT_TRUE(m_console->wait_for_lines(4, kWait));
  *available = true;
  send("play b");
  send("play a");
  ASSERT_TRUE(m_console->wait_for_lines(12, kWait));
  end_worker();
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "err: Failed to get output stream: no device here",
                         "out: Told to Play: \"" + path("a") + "\"",
                         "err: Failed to create sink: no device here",
                         "out: Told to Stop 🔇",
                         "out: Told to Play: \"" + path("b") + "\"",
                         "out: [sink 1] created",
                         "out: [sink 1] play B",
                         "out: Audio starting... 🔈",
                         "out: Told to Play: \"" + path("a") + "\"",
                         "out: [sink 1] released",
                         "out: [sink 2] created",
                         "out: [sink 2] play A",
                         "out: Audio starting... 🔈",
                         "out: [sink 2] released",
                         "out: [output] released",
                     }));
  // One attempt at the start, one for the first "play a" and one for "play b"; the last Play
  // reuses the open output.
  EXPECT_EQ(opens->load(), 3) << "a Stop does not open the output, and an open output is kept";
}

// Each Play answers once, with its id and kind, whether it sounded or why not: the road by which a sound
// nobody hears becomes a notification. No output at all, a file that cannot be read, one that cannot be
// decoded, and one that sounds.
TEST_F(AudioWorkerTest, EachPlayAnswersWhetherItSounded) {
  auto [tx, rx] = make_channel<AudioCommand>();
  m_state.emplace(std::move(tx));
  auto available = std::make_shared<std::atomic<bool>>(false);
  AudioOutputOpener opener = [console = m_console, control = m_control, available]() {
    if (!*available) return Result<std::unique_ptr<AudioOutput>>(make_error("no device here"));
    return Result<std::unique_ptr<AudioOutput>>(std::make_unique<FakeOutput>(console, control));
  };
  auto results = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  // Runs on the worker's thread, hence the mutex around the list.
  PlayResultHandler on_result = [results, mutex](PlayResult r) {
    // Indexed by the numeric value of the failure, so the order has to match the enum: 0 is no
    // output, 1 a file that cannot be opened, 2 one that cannot be decoded.
    static const char* kReasons[] = {"no-output", "cannot-open", "cannot-decode"};
    std::lock_guard lock(*mutex);
    results->push_back(std::to_string(r.id) + (r.kind == PlayKind::Alarm ? " alarm " : " preview ") +
                       (r.failure ? std::string(kReasons[static_cast<int>(*r.failure)]) + ": " + r.detail
                                  : std::string("sounded")));
  };
  start(std::move(rx), opener, on_result);
  auto play = [&](const char* name, PlayKind kind, std::uint64_t id) {
    ASSERT_TRUE(m_state->send(Play{.path = path(name), .kind = kind, .id = id}).ok());
  };
  play("a", PlayKind::Alarm, 1);
  // Three lines: the failed opening, the Play and its error. Only then may the output become
  // available, or Play 1 would sound.
  ASSERT_TRUE(m_console->wait_for_lines(3, kWait));
  *available = true;
  play("missing", PlayKind::Alarm, 2);
  play("bad", PlayKind::Preview, 3);
  play("a", PlayKind::Preview, 4);
  end_worker();
  // The worker has ended, so all four answers are in.
  std::lock_guard lock(*mutex);
  EXPECT_EQ(*results, (std::vector<std::string>{"1 alarm no-output: no device here",
                                                "2 alarm cannot-open: No such file or directory",
                                                "3 preview cannot-decode: fake decode error", "4 preview sounded"}));
}

// A silent worker must sleep in its receive rather than keep looking at a sound that has ended.
TEST_F(AudioWorkerTest, StopsLookingAtTheSoundOnceItHasEnded) {
  spawn();
  send("play a");
  // Four lines make up a Play that sounds, so the sink is playing from here on.
  ASSERT_TRUE(m_console->wait_for_lines(4, kWait));
  auto deadline = std::chrono::steady_clock::now() + kWait;
  // Two checks, not one, show that the worker comes back to a sound that is still running.
  while (m_control->sounding_checks < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_GE(m_control->sounding_checks.load(), 2) << "a sounding sink is looked at now and then";

  m_control->sounding = false;
  int before;
  // Lets the worker notice the end: repeats until the count stays the same for a whole 600 ms. The
  // further second below then confirms that polling has stopped and was not merely between two
  // checks.
  do {
    before = m_control->sounding_checks;
    std::this_thread::sleep_for(600ms);
  } while (m_control->sounding_checks != before);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(m_control->sounding_checks.load(), before);

  // And it still answers at once.
  send("stop");
  // The Stop adds its own line and the release of the sink, which the worker still held although
  // the sound had ended.
  ASSERT_TRUE(m_console->wait_for_lines(6, kWait));
  EXPECT_EQ(m_console->out_lines()[4], "Told to Stop 🔇");
  end_worker();
}

// Runs without privileges because Linux does not apply the process limit to root. The lambda
// returns a string, so it cannot use ASSERT macros; it returns what went wrong instead, and empty
// text means success.
TEST(SpawnAudioWorkerTest, ReportsAThreadThatCannotBeCreated) {
  std::string failure = testing::run_unprivileged([] {
    // No process or thread more for this user.
    rlimit none{0, 0};
    // On Linux this limit counts threads as well as processes, so 0 makes the next thread creation
    // fail with EAGAIN, whose text is expected below.
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) return std::string("setrlimit failed");
    auto [tx, rx] = make_channel<AudioCommand>();
    auto console = std::make_shared<CapturingConsole>();
    auto spawned = spawn_audio_worker(
        std::move(rx), [] { return Result<std::unique_ptr<AudioOutput>>(make_error("unused")); }, console);
    if (spawned.ok()) return std::string("the thread was created");
    if (spawned.error() != "failed to spawn thread: Resource temporarily unavailable") return spawned.error();
    // The receiving end went with the thread that never ran.
    auto sent = tx.send(Stop{});
    // The sending end is still alive here, so only the loss of the receiving end can make the send
    // fail.
    if (sent.ok()) return std::string("the channel is still open");
    return std::string();
  });
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace hoonk
