/*
 * Checks installed_executable against a table of link targets, one of them a real file made for
 * the test.
 */
#include "platform/linux/desktop/exe_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace hoonk::linux {
namespace {

TEST(InstalledExecutableTest, DropsTheMarkOfAReplacedFile) {
  auto dir = std::filesystem::temp_directory_path() / ("hoonk-exe-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A program whose name really ends so keeps it.
  const auto odd = dir / "hoonk (deleted)";
  // The file has to exist, as the mark is kept only for a path found on disk.
  std::ofstream(odd) << "";
  struct Case {
    std::filesystem::path target;
    std::filesystem::path expected;
  };
  // The other marked paths must not exist on the machine, or they would come back unchanged.
  const Case cases[] = {
      {"/usr/bin/hoonk", "/usr/bin/hoonk"},
      {"/usr/bin/hoonk (deleted)", "/usr/bin/hoonk"},
      {"/opt/my apps/hoonk (deleted)", "/opt/my apps/hoonk"},
      {"/usr/bin/hoonk (deleted) (deleted)", "/usr/bin/hoonk (deleted)"},
      {odd, odd},
  };
  for (const auto& c : cases) EXPECT_EQ(installed_executable(c.target), c.expected) << c.target;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hoonk::linux
