#include "platform/linux/desktop/resource_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hoonk::linux {
namespace {

namespace fs = std::filesystem;

class ResourceDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() /
             ("hoonk-resource-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "bin");
  }
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
};

TEST_F(ResourceDirTest, InstalledTreeUsesShareAndTheExecutablesName) {
  fs::create_directories(m_root / "share" / "hoonk" / "music");
  EXPECT_EQ(resource_dir_for(m_root / "bin" / "hoonk"), m_root / "share" / "hoonk");
  // The same folder through a path with dots in it.
  EXPECT_EQ(resource_dir_for(m_root / "bin" / "." / "hoonk"), m_root / "share" / "hoonk");
  // Another program installed beside it has its own folder, not this one.
  EXPECT_EQ(resource_dir_for(m_root / "bin" / "other"), m_root / "bin");
  // The catalogs are the system's: share/locale, not a folder of the program's own.
  EXPECT_EQ(catalog_dir_for(m_root / "bin" / "hoonk"), m_root / "share" / "locale");
}

TEST_F(ResourceDirTest, BuildFolderUsesTheExecutablesFolder) {
  EXPECT_EQ(resource_dir_for(m_root / "bin" / "hoonk"), m_root / "bin");
  // A file where the folder should be does not count.
  fs::create_directories(m_root / "share");
  std::ofstream(m_root / "share" / "hoonk") << "not a folder";
  EXPECT_EQ(resource_dir_for(m_root / "bin" / "hoonk"), m_root / "bin");
  EXPECT_EQ(catalog_dir_for(m_root / "bin" / "hoonk"), m_root / "bin" / "locale");
}

TEST(ResourceDir, NoFolderNoAnswer) {
  EXPECT_EQ(resource_dir_for(""), std::nullopt);
  EXPECT_EQ(resource_dir_for("hoonk"), std::nullopt);
  EXPECT_EQ(catalog_dir_for("hoonk"), std::nullopt);
}

}  // namespace
}  // namespace hoonk::linux
