/*
 * Tests the path from the words of a command line to the console output, with a fake client in
 * place of a running instance. The helper run() parses the words, passes run_control_request a
 * connect function that either fails or builds the fake, and gathers the exit status, the requests
 * made and the lines printed. The clock stands still at kNow and the time zone is UTC, so the
 * expected times can be written out exactly.
 */
#include "remote/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/capturing_console.h"

namespace hoonk {
namespace {

constexpr std::int64_t kNow = 1797415200000;  // Wednesday 16 December 2026, 10:00 UTC

// A running instance as the command line sees it: what it was asked, and what it answers.
class FakeClient final : public ControlClient {
 public:
  // The log lives outside the fake, because run_control_request owns the client and destroys it
  // before the test looks at what was asked.
  std::vector<std::string>* asked;
  // When set, a request is still logged but fails with this text. follow() does not look at it.
  std::optional<std::string> fails;
  // Idle for 5 seconds of a threshold of 180, which the status line shows as "5 s of 3 min".
  ControlStatus now{{.threshold = 180}, 5};
  std::vector<ControlStatus> changes;

  explicit FakeClient(std::vector<std::string>* log) : asked(log) {}
  Result<ControlStatus> status() override {
    asked->push_back("status");
    if (fails) return make_error(*fails);
    return now;
  }
  Result<void> pause_for(std::uint32_t seconds) override { return answer("pause_for " + std::to_string(seconds)); }
  Result<void> pause_until(std::int64_t until) override { return answer("pause_until " + std::to_string(until)); }
  Result<void> resume() override { return answer("resume"); }
  Result<void> quit() override { return answer("quit"); }
  // Reports the current status, then the prepared changes, all before it returns. It ends in an
  // error, as the real one does when the instance goes away, so a test of --follow finishes by
  // itself.
  Result<void> follow(const std::function<void(const ControlStatus&)>& changed) override {
    asked->push_back("follow");
    changed(now);
    for (const auto& change : changes) changed(change);
    return make_error("Hoonk went away");
  }

 private:
  Result<void> answer(std::string what) {
    asked->push_back(std::move(what));
    if (fails) return make_error(*fails);
    return {};
  }
};

struct Run {
  int status;
  std::vector<std::string> asked, out, err;
};

// `set_up` can change the fake before it is asked anything; with `running` false the connection
// fails and no fake is made. The words have to parse, since the parsed line is used straight away.
Run run(const std::vector<std::string>& words, const std::function<void(FakeClient&)>& set_up = {},
        bool running = true) {
  setenv("TZ", "UTC", 1);
  tzset();
  // The parser takes pointers to mutable characters, so the words are copied. The pointers lead
  // into `copy`, which must not grow or shrink while they are in use.
  std::vector<std::string> copy = words;
  std::vector<char*> args;
  for (auto& word : copy) args.push_back(word.data());
  Run result;
  testing::CapturingConsole console;
  auto line = parse_command_line(args);
  EXPECT_TRUE(line);
  result.status = run_control_request(
      line.value(),
      [&]() -> Result<std::unique_ptr<ControlClient>> {
        if (!running) return make_error("Hoonk is not running");
        auto client = std::make_unique<FakeClient>(&result.asked);
        if (set_up) set_up(*client);
        return std::unique_ptr<ControlClient>(std::move(client));
      },
      console, [] { return kNow; });
  result.out = console.out_lines();
  result.err = console.err_lines();
  return result;
}

using Lines = std::vector<std::string>;

TEST(Cli, EachRequestAsksOnceAndSaysWhatItDid) {
  struct Case {
    std::vector<std::string> args;
    Lines asked, out;
  };
  // A length goes out as seconds and an end as a Unix time in seconds: 14:30 is 16200 s after
  // kNow, 1797415200 + 16200 = 1797431400. Tomorrow at 06:00 is 72000 s after it, and the text
  // then names the weekday. A pause of 90s ends at 10:01:30, shown as 10:01.
  const Case cases[] = {
      {{"--pause", "30m"}, {"pause_for 1800"}, {"Paused until 10:30"}},
      {{"--pause", "90s"}, {"pause_for 90"}, {"Paused until 10:01"}},
      {{"--pause", "14:30"}, {"pause_until 1797431400"}, {"Paused until 14:30"}},
      {{"--pause", "tomorrow"}, {"pause_until 1797487200"}, {"Paused until Thu 06:00"}},
      {{"--resume"}, {"resume"}, {"Resumed"}},
      {{"--quit"}, {"quit"}, {}},
      {{"--status"}, {"status"}, {"Watching: idle for 5 s of 3 min"}},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.asked, c.asked) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, Lines{}) << c.args[0];
  }
}

TEST(Cli, StatusAsJsonIsOneObject) {
  auto r = run({"--status", "--json"});
  ASSERT_EQ(r.out.size(), 1u);
  auto json = nlohmann::json::parse(r.out[0]);
  EXPECT_EQ(json["state"], "watching");
  EXPECT_EQ(json["idleSeconds"], 5);
  EXPECT_EQ(json["threshold"], 180);
}

// --follow prints a line at first and one per change, and fails when the instance goes away.
TEST(Cli, FollowPrintsALinePerChangeAndFailsWhenHoonkGoes) {
  auto r = run({"--status", "--follow"}, [](FakeClient& client) {
    // paused_until in the status is in milliseconds, unlike the argument of pause_until: 1800000
    // is 30 minutes, hence "Paused until 10:30" below.
    client.changes.push_back({{.paused = true, .paused_until = kNow + 1800000, .threshold = 180}, 0});
    client.changes.push_back({{.threshold = 180}, 0});
  });
  EXPECT_EQ(r.status, 1);
  // One line for the status at the start and two for the changes.
  ASSERT_EQ(r.out.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(r.out[0])["state"], "watching");
  EXPECT_EQ(nlohmann::json::parse(r.out[1])["text"], "Paused until 10:30");
  EXPECT_EQ(nlohmann::json::parse(r.out[2])["state"], "watching");
  EXPECT_EQ(r.err, Lines{"hoonk: Hoonk went away"});
}

TEST(Cli, FailuresAreOneLineAndStatusOne) {
  // Each command line runs twice, once without an instance and once with one that refuses.
  // Standard output has to stay empty both times, so a script that reads it never takes an error
  // for an answer.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--pause", "1h"}, {"--resume"}, {"--status"}, {"--status", "--json"}, {"--quit"}}) {
    auto absent = run(args, {}, false);
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, Lines{});
    EXPECT_EQ(absent.err, Lines{"hoonk: Hoonk is not running"}) << args[0];

    auto refused = run(args, [](FakeClient& client) { client.fails = "refused: no"; });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, Lines{});
    EXPECT_EQ(refused.err, Lines{"hoonk: refused: no"}) << args[0];
  }
}

}  // namespace
}  // namespace hoonk
