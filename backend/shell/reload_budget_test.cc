/*
 * Replays lists of time offsets through a fresh budget with the default limit of 3 reloads per 60
 * seconds and compares each answer. The times are made up rather than read from a clock, so the
 * window's edge is hit exactly.
 */
#include "shell/reload_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace hoonk {
namespace {

using namespace std::chrono_literals;

TEST(ReloadBudgetTest, AllowsAFewReloadsInAnyWindow) {
  struct Case {
    const char* what;
    std::vector<std::chrono::milliseconds> at;  // since the start
    std::vector<bool> allowed;
  };
  // At 59'999ms the reload from 0s is 1 ms too young to expire; at 60s its age equals the window
  // and it goes.
  const Case cases[] = {
      {"three at once, the fourth refused", {0ms, 0ms, 0ms, 0ms}, {true, true, true, false}},
      {"spread over a minute, still refused", {0s, 20s, 40s, 59'999ms}, {true, true, true, false}},
      {"the oldest leaves the window", {0s, 20s, 40s, 60s}, {true, true, true, true}},
      {"one a minute forever", {0s, 60s, 120s, 180s, 240s}, {true, true, true, true, true}},
      {"a refusal does not count",
       {0s, 1s, 2s, 3s, 4s, 60s, 61s},
       {true, true, true, false, false, true, true}},
  };
  for (const auto& c : cases) {
    ReloadBudget budget;
    const auto start = ReloadBudget::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < c.at.size(); ++i)
      EXPECT_EQ(budget.take(start + c.at[i]), c.allowed[i]) << c.what << ", reload " << i;
  }
}

}  // namespace
}  // namespace hoonk
