/*
 * Sends the page's commands through run_command and checks the reply, the console lines and what
 * reaches the audio worker. The channel and the sound resolver are real; the window, the idle
 * source and the console are test doubles. There is no worker thread: the fixture holds the
 * receiving end, call() runs a command to its end on the test's thread, and drain() then takes
 * what was queued. A test sets the fixture's idle answer, presence or observer before call(),
 * which passes them on. Destroying the receiver stands for a worker that is gone.
 */
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/channel.h"
#include "testing/capturing_console.h"
#include "testing/fake_window.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using testing::CapturingConsole;

// Answers with whatever the test stored last; storing an Error makes the query fail.
class FakeIdle final : public IdleSource {
 public:
  Result<std::chrono::nanoseconds> answer = std::chrono::nanoseconds(0);
  Result<std::chrono::nanoseconds> idle_time() override { return answer; }
  std::string_view name() const override { return "fake"; }
};

// The real channel and resolver over a temporary resource folder holding the two built-in sounds; the test
// keeps the worker's end to see what reaches it.
class CommandsTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  CommandsTest() : m_dir(fs::temp_directory_path() / ("hoonk-commands-" + std::to_string(::getpid()))) {
    fs::create_directories(m_dir / "music");
    // One byte is enough, since the commands only resolve the path and nothing here decodes the
    // sound. The unnamed stream closes at the end of the statement, so the file is complete before
    // a test runs.
    std::ofstream(m_dir / "music" / "hoooonk.mp3") << "x";
    std::ofstream(m_dir / "music" / "uoooo.mp3") << "x";
    // AudioState gets the sending end and the fixture keeps the other, so the channel stays open
    // until a test resets m_rx.
    auto [tx, rx] = make_channel<AudioCommand>();
    m_audio = std::make_unique<AudioState>(std::move(tx));
    m_rx.emplace(std::move(rx));
  }
  ~CommandsTest() override { fs::remove_all(m_dir); }

  // Builds the resolver and the environment anew each time, so a changed m_presence or m_plays
  // counts from the next call. Both can be locals because a command is finished when run_command
  // returns.
  Reply call(std::string_view cmd, json args = json::object()) {
    // The lookup passed here finds nothing, which leaves m_dir as the only folder given to the
    // resolver.
    SoundResolver resolver(
        ResolverPaths{m_dir, std::nullopt}, [](const char*) { return std::nullopt; }, m_console_ptr);
    CommandEnv env{m_window, *m_audio, m_idle, resolver, *m_console_ptr, m_presence, m_plays};
    auto reply = run_command(cmd, args, env);
    // An unknown command becomes a failed Reply with a text of its own, so a mistyped name shows
    // up as a test failure instead of an access to an empty optional.
    if (!reply) return make_error("<not handled>");
    return std::move(*reply);
  }

  // Empties the queue in sending order and stops at the first answer that is not a command. No
  // waiting is needed, as call() has already sent everything on this thread. It must not be called
  // after m_rx.reset().
  std::vector<AudioCommand> drain() {
    std::vector<AudioCommand> out;
    for (;;) {
      auto m = m_rx->recv_for(std::chrono::milliseconds(0));
      if (!std::holds_alternative<AudioCommand>(m)) break;
      out.push_back(std::get<AudioCommand>(std::move(m)));
    }
    return out;
  }

  fs::path m_dir;
  testing::FakeWindow m_window;
  FakeIdle m_idle;
  // Null unless a test sets it, which gives the raw idle time.
  const PresenceState* m_presence = nullptr;
  PlayObserver* m_plays = nullptr;
  // Shared because the resolver takes the pointer too. It must stay above m_console, which is
  // bound to what it points at: members are initialised in the order of their declaration.
  std::shared_ptr<CapturingConsole> m_console_ptr = std::make_shared<CapturingConsole>();
  CapturingConsole& m_console = *m_console_ptr;
  std::unique_ptr<AudioState> m_audio;
  // Optional so that a test can destroy the receiver early and close the channel.
  std::optional<Receiver<AudioCommand>> m_rx;
};

TEST_F(CommandsTest, PlaySoundArgumentShapes) {
  // Quoted by hand, which matches quoted_path as long as the temporary folder's path holds nothing
  // to escape.
  const std::string resolved = '"' + (m_dir / "music" / "hoooonk.mp3").string() + '"';
  struct Case {
    json args;
    std::optional<std::string> error;      // nothing: replies null
    std::vector<std::string> out;          // standard output lines
    std::optional<std::string> sent_path;  // the Play that reaches the worker
  };
  // A null name counts as absent and gives the default sound, and unknown keys are ignored. The
  // absolute path is sent on although no such file was created. A missing sound fails after its
  // request line, a name of the wrong type before any line.
  const Case cases[] = {
      {json::object(),
       {},
       {"Request to play sound: hoooonk.mp3", "🎯 SUCCESS: Resolved path to: " + resolved},
       (m_dir / "music" / "hoooonk.mp3").string()},
      {json{{"name", nullptr}},
       {},
       {"Request to play sound: hoooonk.mp3", "🎯 SUCCESS: Resolved path to: " + resolved},
       (m_dir / "music" / "hoooonk.mp3").string()},
      {json{{"name", "uoooo.mp3"}, {"unused", 1}},
       {},
       {"Request to play sound: uoooo.mp3",
        "🎯 SUCCESS: Resolved path to: \"" + (m_dir / "music" / "uoooo.mp3").string() + "\""},
       (m_dir / "music" / "uoooo.mp3").string()},
      {json{{"name", "/nowhere/a \"b\".mp3"}},
       {},
       {"Request to play sound: /nowhere/a \"b\".mp3",
        R"(🎯 SUCCESS: Resolved path to: "/nowhere/a \"b\".mp3")"},
       "/nowhere/a \"b\".mp3"},
      {json{{"name", "missing.mp3"}},
       "❌ ERROR: Sound file 'missing.mp3' not found in any location!",
       {"Request to play sound: missing.mp3"},
       {}},
      {json{{"name", 5}},
       "invalid args `name` for command `play_sound`: invalid type: number, expected a string",
       {},
       {}},
      {json{{"name", true}},
       "invalid args `name` for command `play_sound`: invalid type: boolean, expected a string",
       {},
       {}},
      {json{{"name", json::array()}},
       "invalid args `name` for command `play_sound`: invalid type: array, expected a string",
       {},
       {}},
      {json{{"name", json::object()}},
       "invalid args `name` for command `play_sound`: invalid type: object, expected a string",
       {},
       {}},
  };
  for (const auto& c : cases) {
    // The console collects lines over all the cases, so this marks where the lines of the present
    // one begin.
    auto before = m_console.out_lines().size();
    Reply reply = call("play_sound", c.args);
    if (c.error) {
      // Fatal, because error() may only be read from a failed reply.
      ASSERT_FALSE(reply) << c.args;
      EXPECT_EQ(reply.error(), *c.error);
    } else {
      ASSERT_TRUE(reply) << c.args << ": " << reply.error();
      EXPECT_EQ(reply.value(), nullptr);
    }
    auto out = m_console.out_lines();
    EXPECT_EQ(std::vector<std::string>(out.begin() + before, out.end()), c.out) << c.args;
    // Drained in every case, refused ones too, so that nothing left over is counted for the next.
    auto sent = drain();
    if (c.sent_path) {
      ASSERT_EQ(sent.size(), 1u) << c.args;
      EXPECT_EQ(std::get<Play>(sent[0]).path, *c.sent_path);
    } else {
      EXPECT_TRUE(sent.empty()) << c.args;
    }
  }
  // A name found nowhere also went to standard error, once.
  EXPECT_EQ(m_console.err_lines(),
            std::vector<std::string>{"❌ ERROR: Sound file 'missing.mp3' not found in any location!"});
}

// The volume and the rise from silence reach the worker with the Play; unusable ones are refused before any
// line is written or anything is sent.
TEST_F(CommandsTest, PlaySoundVolumeAndFadeIn) {
  struct Case {
    json args;
    std::optional<std::string> error;
    // No value means that the Play carries no volume of its own, which is not the same as volume
    // 0.
    std::optional<int> volume;
    int fade_ms = 0;
  };
  const std::string bad = "invalid args `";
  // The range is tested before rounding: 42.6 lies within 0 to 100 and lround makes it 43, while
  // 100.4 would be refused. Null counts as absent for both arguments. Rows with an error leave the
  // last fields at their defaults, which are then not looked at.
  const Case cases[] = {
      {json{{"volume", 40}}, {}, 40},
      {json{{"volume", 0}, {"fadeInMs", 3000}}, {}, 0, 3000},
      {json{{"volume", 100}, {"fadeInMs", 0}}, {}, 100},
      {json{{"volume", 42.6}}, {}, 43},
      {json{{"volume", nullptr}, {"fadeInMs", nullptr}}, {}, std::nullopt},
      {json{{"volume", 101}}, bad + "volume` for command `play_sound`: 101 is not from 0 to 100"},
      {json{{"volume", -1}}, bad + "volume` for command `play_sound`: -1 is not from 0 to 100"},
      {json{{"volume", "40"}},
       bad + "volume` for command `play_sound`: invalid type: string, expected a number"},
      {json{{"fadeInMs", -5}}, bad + "fadeInMs` for command `play_sound`: -5 is not from 0 to 60000"},
      {json{{"fadeInMs", 60001}}, bad + "fadeInMs` for command `play_sound`: 60001 is not from 0 to 60000"},
      {json{{"fadeInMs", true}},
       bad + "fadeInMs` for command `play_sound`: invalid type: boolean, expected a number"},
  };
  for (const auto& c : cases) {
    auto before = m_console.lines().size();
    Reply reply = call("play_sound", c.args);
    auto sent = drain();
    if (c.error) {
      ASSERT_FALSE(reply) << c.args;
      EXPECT_EQ(reply.error(), *c.error);
      EXPECT_EQ(m_console.lines().size(), before) << c.args;
      EXPECT_TRUE(sent.empty()) << c.args;
      continue;
    }
    ASSERT_TRUE(reply) << c.args << ": " << reply.error();
    ASSERT_EQ(sent.size(), 1u) << c.args;
    const Play& play = std::get<Play>(sent[0]);
    // Compares optionals, so the row with null arguments demands a Play without a volume.
    EXPECT_EQ(play.volume, c.volume) << c.args;
    EXPECT_EQ(play.fade_in, std::chrono::milliseconds(c.fade_ms)) << c.args;
  }
}

// What the observer hears: each Play's kind and id as it goes, a sound that cannot be found as a failure of
// that Play (so an alarm that cannot be heard is still told), and every stop.
TEST_F(CommandsTest, PlaySoundTellsTheObserverItsKindAndWhatBecameOfIt) {
  // Writes down what it hears as text. The id is the length of the list after the new entry, so
  // the first is 1 and cannot be mistaken for the 0 that play_sound uses when there is no
  // observer.
  struct Observer final : PlayObserver {
    std::vector<std::string> heard;
    std::uint64_t play_sent(PlayKind kind) override {
      heard.push_back(kind == PlayKind::Alarm ? "sent alarm" : "sent preview");
      return heard.size();
    }
    void play_result(const PlayResult& r) override {
      heard.push_back("result " + std::to_string(r.id) + (r.failure == PlayResult::Failure::CannotOpen ? " cannot-open" : " ?"));
    }
    void sound_stopped() override { heard.push_back("stopped"); }
  } observer;
  // The fixture keeps only the pointer; the observer has to outlive the last call.
  m_plays = &observer;
  ASSERT_TRUE(call("play_sound", {{"alarm", true}}));
  ASSERT_TRUE(call("play_sound", {{"name", "uoooo.mp3"}, {"alarm", false}}));
  // The Play is announced before the name is resolved, so it gets id 3 and the failure can refer
  // to it, although nothing is sent to the worker.
  ASSERT_FALSE(call("play_sound", {{"name", "missing.mp3"}, {"alarm", true}}));
  ASSERT_TRUE(call("stop_sound"));
  // Refused while the arguments are read, before play_sent, so the observer's list does not grow.
  auto bad = call("play_sound", {{"alarm", "yes"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `alarm` for command `play_sound`: invalid type: string, expected a boolean");
  EXPECT_EQ(observer.heard, (std::vector<std::string>{"sent alarm", "sent preview", "sent alarm",
                                                      "result 3 cannot-open", "stopped"}));
  std::vector<std::pair<PlayKind, std::uint64_t>> sent;
  // The queue also holds the Stop, which get_if passes over.
  for (auto& command : drain())
    if (auto* play = std::get_if<Play>(&command)) sent.emplace_back(play->kind, play->id);
  // Id 3 is absent: the sound that was not found did not reach the worker.
  EXPECT_EQ(sent, (std::vector<std::pair<PlayKind, std::uint64_t>>{{PlayKind::Alarm, 1}, {PlayKind::Preview, 2}}));
}

TEST_F(CommandsTest, SetSoundVolumeSendsTheLevelOrSaysWhatIsWrong) {
  const std::string bad = "invalid args `volume` for command `set_sound_volume`: ";
  // Null is an error here, unlike in play_sound, where it stands for the level set last: this
  // command has nothing to do without a number.
  const std::pair<json, std::optional<std::string>> cases[] = {
      {json{{"volume", 25}}, std::nullopt},
      {json::object(), bad + "missing"},
      {json{{"volume", nullptr}}, bad + "missing"},
      {json{{"volume", 250}}, bad + "250 is not from 0 to 100"},
      {json{{"volume", "loud"}}, bad + "invalid type: string, expected a number"},
  };
  for (const auto& [args, error] : cases) {
    Reply reply = call("set_sound_volume", args);
    auto sent = drain();
    if (error) {
      ASSERT_FALSE(reply) << args;
      EXPECT_EQ(reply.error(), *error);
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(reply.value(), nullptr);
      ASSERT_EQ(sent.size(), 1u);
      // The number is fixed because only one row succeeds.
      EXPECT_EQ(std::get<SetVolume>(sent[0]).volume, 25);
    }
  }
  EXPECT_TRUE(m_console.lines().empty()) << "a volume change writes no line";
  // With the receiver gone a valid level passes the argument check and fails at the send, whose
  // error text is the reply.
  m_rx.reset();
  EXPECT_EQ(call("set_sound_volume", json{{"volume", 5}}).error(), "sending on a closed channel");
}

TEST_F(CommandsTest, StopSoundQueuesStopEvenWhenNothingPlays) {
  ASSERT_TRUE(call("stop_sound"));
  // stop_sound is not given the arguments, so a name that play_sound would refuse does no harm.
  ASSERT_TRUE(call("stop_sound", json{{"name", 5}}));
  auto sent = drain();
  // Two calls give two Stops: they are not merged, and nothing checks whether a sound is playing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Stop>(sent[0]));
  EXPECT_TRUE(m_console.lines().empty());
}

TEST_F(CommandsTest, WorkerGoneRepliesClosedChannelAfterTheOutputLines) {
  m_rx.reset();
  Reply play = call("play_sound", json{{"name", "uoooo.mp3"}});
  ASSERT_FALSE(play);
  EXPECT_EQ(play.error(), "sending on a closed channel");
  // The request line and the resolved path; the reply fails only afterwards.
  EXPECT_EQ(m_console.out_lines().size(), 2u) << "both lines are written before the send";
  Reply stop = call("stop_sound");
  ASSERT_FALSE(stop);
  EXPECT_EQ(stop.error(), "sending on a closed channel");
}

TEST_F(CommandsTest, GetIdleTimeDropsTheFractionAndReadsFailureAsZero) {
  using namespace std::chrono;
  // Fractions are cut, not rounded: 1999 ms reads 1. The largest reading, 9223372036854775807 ns,
  // gives 9223372036 s, which needs more than 32 bits. A failed query reads 0, as if there had
  // just been input.
  struct Case {
    Result<nanoseconds> idle;
    std::uint64_t seconds;
  } cases[] = {
      {nanoseconds(0), 0},
      {nanoseconds(milliseconds(400)), 0},
      {nanoseconds(milliseconds(1999)), 1},
      {nanoseconds(seconds(180)), 180},
      {nanoseconds(std::numeric_limits<std::int64_t>::max()), 9223372036},
      {Error{"no X server"}, 0},
  };
  for (auto& c : cases) {
    m_idle.answer = c.idle;
    Reply reply = call("get_idle_time");
    ASSERT_TRUE(reply);
    // The page gets an unsigned whole number, not a floating-point one.
    EXPECT_TRUE(reply.value().is_number_unsigned());
    EXPECT_EQ(reply.value().get<std::uint64_t>(), c.seconds);
  }
  EXPECT_TRUE(m_console.lines().empty()) << "a failing query prints nothing";
}

// Presence only ever shortens a reading, in whole seconds, and leaves a failure reading 0.
TEST_F(CommandsTest, GetIdleTimeAppliesPresence) {
  using namespace std::chrono;
  // Taken once for the whole table, while the command reads the clock itself a little later. That
  // delay adds to the time since the end of a hold and is dropped with the fraction, as long as
  // the loop takes less than a second.
  const auto now = steady_clock::now();
  // The state holds whether the rule is switched on, whether the user counts as present now, and
  // when that last ended. After an end the shorter time wins: three hours without input but an end
  // two hours ago gives 7200, while input 2.7 s ago gives 2. An end later than the reading gives
  // 0, not a negative time.
  struct Case {
    const char* what;
    PresenceState state;
    Result<nanoseconds> idle;
    std::uint64_t seconds;
  } cases[] = {
      {"present", {true, true, std::nullopt}, nanoseconds(seconds(600)), 0},
      {"switched off while present", {false, true, std::nullopt}, nanoseconds(milliseconds(600'900)), 600},
      {"nothing this run", {true, false, std::nullopt}, nanoseconds(milliseconds(42'500)), 42},
      {"input since the end", {true, false, now - hours(1)}, nanoseconds(milliseconds(2'700)), 2},
      {"an end stamped later than the reading", {true, false, now + hours(1)}, nanoseconds(seconds(600)), 0},
      {"long after the end", {true, false, now - hours(2)}, nanoseconds(seconds(3 * 3600)), 7200},
      {"a failing query while present", {true, true, std::nullopt}, Error{"no X server"}, 0},
      {"a failing query after the end", {true, false, now - hours(1)}, Error{"no X server"}, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Points into the table, which outlives the calls.
    m_presence = &c.state;
    m_idle.answer = c.idle;
    Reply reply = call("get_idle_time");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value().get<std::uint64_t>(), c.seconds);
  }
}

// {held: true} also tells the input idle time behind a reading that presence holds at 0, so that the page
// counts only seconds with input as focus; without it the reply is the bare number it always was.
TEST_F(CommandsTest, GetIdleTimeTellsTheInputBehindAHeldReading) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  // heldInputIdle has a number only while presence holds the reading at 0: 40.7 s without input
  // gives 40. Null says that idle is not being held, as when 5 s have passed since the end of a
  // hold, or that the query failed; a 0 there would claim fresh input.
  struct Case {
    const char* what;
    PresenceState state;
    Result<nanoseconds> idle;
    json reply;
  } cases[] = {
      {"held, no input for 40 s",
       {true, true, std::nullopt},
       nanoseconds(milliseconds(40'700)),
       {{"idle", 0}, {"heldInputIdle", 40}}},
      {"held, typing",
       {true, true, std::nullopt},
       nanoseconds(milliseconds(300)),
       {{"idle", 0}, {"heldInputIdle", 0}}},
      {"nothing holds it",
       {true, false, std::nullopt},
       nanoseconds(seconds(7)),
       {{"idle", 7}, {"heldInputIdle", nullptr}}},
      {"counted from the end of a hold",
       {true, false, now - seconds(5)},
       nanoseconds(seconds(600)),
       {{"idle", 5}, {"heldInputIdle", nullptr}}},
      {"switched off",
       {false, true, std::nullopt},
       nanoseconds(seconds(9)),
       {{"idle", 9}, {"heldInputIdle", nullptr}}},
      {"a failing query while held",
       {true, true, std::nullopt},
       Error{"no X server"},
       {{"idle", 0}, {"heldInputIdle", nullptr}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_presence = &c.state;
    m_idle.answer = c.idle;
    Reply reply = call("get_idle_time", {{"held", true}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value(), c.reply);
    // An explicit false gets the bare number, just as a call without the argument does.
    EXPECT_TRUE(call("get_idle_time", {{"held", false}}).value().is_number());
  }
}

TEST_F(CommandsTest, ShowMainWindowShowsRestoresFocusesAndIgnoresFailures) {
  // The second run makes the window's operations fail: the reply must still be null and the later
  // steps must still be tried.
  for (bool fail : {false, true}) {
    m_window.calls.clear();
    m_window.fail_all = fail;
    m_window.minimized = true;
    Reply reply = call("show_main_window");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value(), nullptr);
    // The order counts: the window is shown and restored before it is given the focus.
    EXPECT_EQ(m_window.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
  }
}

TEST_F(CommandsTest, NamesAreExactAndCaseSensitive) {
  // Near misses of real names: a capital letter, a space at the end, a shortened form, the empty
  // name, and a name in the style of a plugin call.
  for (auto name : {"Show_main_window", "get_idle_time ", "PLAY_SOUND", "stop", "", "plugin:dialog|open"}) {
    // Calls run_command directly, because call() turns the empty optional into a failed Reply and
    // this test is about the optional itself.
    SoundResolver resolver(
        ResolverPaths{m_dir, std::nullopt}, [](const char*) { return std::nullopt; }, m_console_ptr);
    CommandEnv env{m_window, *m_audio, m_idle, resolver, m_console};
    EXPECT_FALSE(run_command(name, json::object(), env)) << name;
  }
  // None of the names led to a command being queued either.
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace hoonk
