/*
 * Runs choose_idle_source over scripted candidates whose factories either return a fixed error or
 * build a FakeIdleSource with a preset answer. The tests then look at which source came back, what
 * it answers, how often the counted factories ran and which lines the CapturingConsole holds. Some
 * pass the answer through whole_idle_seconds as well, which ties the choice of source to the
 * number the page would see.
 */
#include "commands/idle_chain.h"

#include <gtest/gtest.h>

#include "commands/idle_seconds.h"
#include "testing/capturing_console.h"
#include "testing/fake_idle_source.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using testing::CapturingConsole;
using testing::FakeIdleSource;

// The lambda keeps its own copy of `reason` but only the address behind `tries`, so that counter
// must outlive the call to choose_idle_source. Null means the runs are not counted.
IdleSourceCandidate failing(std::string name, std::string reason, int* tries = nullptr) {
  return {name, [reason, tries]() -> Result<std::unique_ptr<IdleSource>> {
            if (tries) ++*tries;
            return make_error(reason);
          }};
}

IdleSourceCandidate working(std::string name, std::chrono::nanoseconds answer, int* tries = nullptr) {
  return {name, [name, answer, tries]() -> Result<std::unique_ptr<IdleSource>> {
            if (tries) ++*tries;
            // Turned into a pointer to the base class first, because the Result is declared over
            // IdleSource and not over the fake.
            return std::unique_ptr<IdleSource>(std::make_unique<FakeIdleSource>(name, answer));
          }};
}

// Alpha fails, Beta answers, and Gamma would answer too, which shows that the search ends at the
// first success and not at the best or last one.
TEST(IdleChainTest, KeepsTheFirstThatWorksAndTriesNoFurther) {
  CapturingConsole console;
  int first = 0, second = 0, third = 0;
  std::vector<IdleSourceCandidate> candidates;
  candidates.push_back(failing("Alpha", "no display", &first));
  candidates.push_back(working("Beta", 2500ms, &second));
  candidates.push_back(working("Gamma", 7s, &third));

  auto source = choose_idle_source(std::move(candidates), console);

  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->name(), "Beta");
  // 2500 ms loses its fraction and reads as 2; Gamma's 7 s would have read as 7.
  EXPECT_EQ(whole_idle_seconds(source->idle_time()), 2u);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // Zero runs: a candidate after the chosen one is not even opened.
  EXPECT_EQ(third, 0);
  // Compares the whole record, so Alpha's failure must leave no trace once Beta works.
  EXPECT_EQ(
      console.lines(),
      (std::vector<testing::ConsoleLine>{{testing::ConsoleLine::Stream::Out, "Idle time source: Beta"}}));
}

TEST(IdleChainTest, FirstCandidateWinsWhenItWorks) {
  CapturingConsole console;
  std::vector<IdleSourceCandidate> candidates;
  candidates.push_back(working("Alpha", 1s));
  candidates.push_back(working("Beta", 2s));
  auto source = choose_idle_source(std::move(candidates), console);
  EXPECT_EQ(source->name(), "Alpha");
  EXPECT_EQ(console.out_lines(), std::vector<std::string>{"Idle time source: Alpha"});
  EXPECT_TRUE(console.err_lines().empty());
}

TEST(IdleChainTest, TheLineNamesThePresenceSignalsToo) {
  CapturingConsole console;
  std::vector<IdleSourceCandidate> candidates;
  candidates.push_back(working("Alpha", 1s));
  choose_idle_source(std::move(candidates), console, "full screen, inhibitor");
  EXPECT_EQ(console.out_lines(),
            std::vector<std::string>{"Idle time source: Alpha; present without input while: full screen, inhibitor"});

  // With no source chosen, the failure line leaves the presence text out even though the caller
  // passed some. The empty candidate list also means there is no bracketed list of reasons.
  CapturingConsole none;
  choose_idle_source({}, none, "full screen");
  EXPECT_EQ(none.err_lines(), std::vector<std::string>{"Idle time source: none available; idle time will read 0"});
}

TEST(IdleChainTest, NoneWorkingGivesOneErrorLineAndAQuietlyFailingSource) {
  CapturingConsole console;
  std::vector<IdleSourceCandidate> candidates;
  candidates.push_back(failing("Alpha", "no display"));
  candidates.push_back(failing("Beta", "name has no owner"));
  // An empty std::function would throw if it were called; choose_idle_source tests for it first
  // and counts it as one more failure.
  candidates.push_back({"Gamma", nullptr});

  auto source = choose_idle_source(std::move(candidates), console);

  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(console.out_lines().empty());
  ASSERT_EQ(console.err_lines().size(), 1u);
  const std::string line = console.err_lines()[0];
  // rfind with position 0 can match only at the start, so this is a prefix check. The bracketed
  // reasons that follow are looked for separately, wherever they stand in the line.
  EXPECT_EQ(line.rfind("Idle time source: none available; idle time will read 0", 0), 0u) << line;
  EXPECT_NE(line.find("Alpha: no display"), std::string::npos) << line;
  EXPECT_NE(line.find("Beta: name has no owner"), std::string::npos) << line;

  // Asks repeatedly, since the fallback must go on failing and reading as 0 without adding to the
  // single line already written.
  for (int i = 0; i < 3; ++i) {
    auto idle = source->idle_time();
    EXPECT_FALSE(idle.ok());
    EXPECT_EQ(whole_idle_seconds(idle), 0u);
  }
  EXPECT_EQ(console.lines().size(), 1u) << "a query must never print";
}

// The loop body never runs here, so the fallback comes from the code after it and the line ends
// without brackets.
TEST(IdleChainTest, EmptyListStillGivesASource) {
  CapturingConsole console;
  auto source = choose_idle_source({}, console);
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->idle_time().ok());
  EXPECT_EQ(console.err_lines(),
            std::vector<std::string>{"Idle time source: none available; idle time will read 0"});
}

}  // namespace
}  // namespace hoonk
