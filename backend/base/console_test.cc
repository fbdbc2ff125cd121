#include "base/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "testing/captured_output.h"

namespace hoonk {
namespace {

// A library on another thread writes its own lines straight to the descriptor; each line of ours still
// arrives whole, because it goes out in one write.
TEST(StdConsoleTest, LinesOfOtherWritersNeverLandInsideOurs) {
  const std::string ours(120, 'a');
  constexpr int kLines = 3000;
  std::string all;
  {
    testing::CapturedOutput output;
    StdConsole console;
    std::thread library([] {
      for (int i = 0; i < kLines; ++i) (void)!::write(2, "lib\n", 4);
    });
    for (int i = 0; i < kLines; ++i) console.err(ours);
    library.join();
    all = output.finish();
  }
  std::istringstream lines(all);
  int mine = 0, theirs = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == ours) {
      ++mine;
    } else {
      ASSERT_EQ(line, "lib") << "a line was split";
      ++theirs;
    }
  }
  EXPECT_EQ(mine, kLines);
  EXPECT_EQ(theirs, kLines);
}

}  // namespace
}  // namespace hoonk
