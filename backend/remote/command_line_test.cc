/*
 * Checks the parser with two tables, one of command lines it accepts and one of mistakes with
 * their exact messages, and then checks that the help names the options. The helper parse() turns
 * plain words into the pointers the parser expects. The tables compare whole results and whole
 * messages, so a change to a default or to the wording shows up here.
 */
#include "remote/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hoonk {
namespace {

// The words are a copy that ends with this call, so the result must not point into them.
Result<CommandLine> parse(std::vector<std::string> words) {
  std::vector<char*> args;
  for (auto& word : words) args.push_back(word.data());
  return parse_command_line(args);
}

using A = CommandLine::Action;

TEST(CommandLine, ReadsEachAction) {
  struct Case {
    std::vector<std::string> args;
    CommandLine expected;
  };
  const PauseRequest half_hour{.kind = PauseRequest::Kind::For, .duration = std::chrono::minutes(30)};
  // Fields a case leaves out are expected to have their defaults, because the comparison covers
  // the whole CommandLine. A "--help" that also set `json` would fail. The empty first case stands
  // for a plain start.
  const Case cases[] = {
      {{}, {}},
      {{"--minimized"}, {.action = A::StartMinimized}},
      {{"--help"}, {.action = A::Help}},
      {{"-h"}, {.action = A::Help}},
      {{"--version"}, {.action = A::Version}},
      {{"--pause", "30m"}, {.action = A::Pause, .pause = half_hour}},
      {{"--pause=30m"}, {.action = A::Pause, .pause = half_hour}},
      {{"--pause", "tomorrow"}, {.action = A::Pause, .pause = {.kind = PauseRequest::Kind::Tomorrow}}},
      {{"--pause", "7:05"}, {.action = A::Pause, .pause = {.kind = PauseRequest::Kind::At, .hour = 7, .minute = 5}}},
      {{"--resume"}, {.action = A::Resume}},
      {{"--status"}, {.action = A::Status}},
      {{"--status", "--json"}, {.action = A::Status, .json = true}},
      {{"--json", "--status"}, {.action = A::Status, .json = true}},
      {{"--status", "--follow"}, {.action = A::Status, .follow = true}},
      {{"--quit"}, {.action = A::Quit}},
  };
  for (const auto& c : cases) {
    auto line = parse(c.args);
    // The text of the error is printed only on failure, when there is one to read. The assertion
    // also ends the test there, before value() is asked of a result without a line.
    ASSERT_TRUE(line) << ::testing::PrintToString(c.args) << ": " << line.error();
    EXPECT_EQ(line.value(), c.expected) << ::testing::PrintToString(c.args);
  }
}

// Each mistake is one line that names it and points to the help.
TEST(CommandLine, RefusesMistakesInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The messages leave out the pointer to the help, which the comparison below adds. The cases
  // fail at different points: "--json=1" is refused before --status is seen, while "--pause 1h
  // --follow" gets through the loop and fails the check of the modifier after it.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--minimised"}, "unknown option \"--minimised\""},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--status", "now"}, "unexpected argument \"now\""},
      {{"--pause"}, "the option --pause needs a length or an end: 90s, 30m, 1h, tomorrow or HH:MM"},
      {{"--pause", "30"}, "--pause: \"30\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {{"--pause", "soon"}, "--pause: \"soon\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {{"--pause", "24:00"}, "--pause: \"24:00\" is not a time of day from 00:00 to 23:59"},
      {{"--pause", "30m", "--resume"}, "the options --pause and --resume cannot be used together"},
      {{"--quit", "--quit"}, "the option --quit is given twice"},
      {{"--minimized", "--status"}, "the options --minimized and --status cannot be used together"},
      {{"--json"}, "the option --json goes with --status"},
      {{"--pause", "1h", "--follow"}, "the option --follow goes with --status"},
      {{"--status=yes"}, "the option --status takes no value"},
      {{"--json=1", "--status"}, "the option --json takes no value"},
      // What the terminal would act on is shown escaped.
      {{"--\x1b[2J"}, "unknown option \"--\\u{1b}[2J\""},
  };
  for (const auto& c : cases) {
    auto line = parse(c.args);
    ASSERT_FALSE(line) << ::testing::PrintToString(c.args);
    // The comparison is exact, so a message with the pointer to the help missing or added twice
    // fails too.
    EXPECT_EQ(line.error(), c.error + " (see hoonk --help)") << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = usage_text();
  // This list is written by hand and not taken from the parser's table, so a new option has to be
  // added here to be covered.
  for (const char* option : {"--minimized", "--pause", "--resume", "--status", "--json", "--follow", "--quit",
                             "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace hoonk
