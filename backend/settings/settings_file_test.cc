#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_folder.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using testing::put;

class SettingsFileTest : public testing::TempFolderTest {
 protected:
  SettingsFileTest() : TempFolderTest("hoonk-settings-file") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    m_file = m_root / "hoonk" / "settings.json";
  }
  fs::path m_file;
};

TEST_F(SettingsFileTest, ReadingGivesTheTextOrSaysWhyItIsNoFile) {
  EXPECT_FALSE(read_settings_text(m_file).value().text) << "no file";
  put(m_file, "{\"a\":1}");
  auto read = read_settings_text(m_file, 7);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value().text, "{\"a\":1}");
  read = read_settings_text(m_file, 6);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().text);
  EXPECT_EQ(read.value().unfit, "larger than 6 bytes");

  // A kernel file says its size is 0 and goes on: the limit holds all the same.
  fs::remove(m_file);
  fs::create_symlink("/proc/self/maps", m_file);
  read = read_settings_text(m_file, 16);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value().unfit, "larger than 16 bytes");

  // A link that leads nowhere is no file yet.
  fs::remove(m_file);
  fs::create_symlink("../nowhere/settings.json", m_file);
  read = read_settings_text(m_file);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().text || read.value().unfit);
}

}  // namespace
}  // namespace hoonk
