#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using testing::put;
using testing::slurp;

mode_t mode_of(const fs::path& path) {
  struct stat s {};
  ::stat(path.c_str(), &s);
  return s.st_mode & 07777;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the process's umask for the scope of a test.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
  ~Umask() { ::umask(m_old); }

 private:
  mode_t m_old;
};

class FilesTest : public testing::TempFolderTest {
 protected:
  FilesTest() : TempFolderTest("hoonk-files") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    m_file = m_root / "hoonk" / "settings.json";
  }
  fs::path m_file;
};

// A user who keeps a tight umask gets a private file; a file whose mode the user chose keeps it.
TEST_F(FilesTest, TheNewFileHasTheOldOnesModeOrWhatTheUmaskAllows) {
  struct Case {
    mode_t umask;
    std::optional<mode_t> old_mode;  // none: the first file
    mode_t expected;
  };
  for (const Case& c :
       {Case{077, std::nullopt, 0600}, Case{022, std::nullopt, 0644}, Case{002, std::nullopt, 0664},
        Case{022, 0600, 0600}, Case{077, 0640, 0640}, Case{000, 0400, 0400}}) {
    SCOPED_TRACE(::testing::Message()
                 << "umask " << std::oct << c.umask << ", old mode " << (c.old_mode ? *c.old_mode : 0));
    fs::remove_all(m_root / "hoonk");
    if (c.old_mode) {
      put(m_file, "{}");
      ASSERT_EQ(::chmod(m_file.c_str(), *c.old_mode), 0);
    }
    Umask mask(c.umask);
    auto written = write_file_atomically(m_file, "{\"version\":1}\n");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(mode_of(m_file), c.expected);
    EXPECT_EQ(slurp(m_file), "{\"version\":1}\n");
  }
}

// Dotfile managers keep settings.json as a link into the user's repository: the repository's file changes
// and the link stays.
TEST_F(FilesTest, ALinkStaysALinkAndItsTargetGetsTheText) {
  struct Case {
    const char* what;
    std::string link;         // what settings.json points at
    std::string second_link;  // when set, the first target is itself a link to this
    fs::path target;          // the file that ends up holding the text, under m_root
    bool target_exists = true;
  };
  const Case cases[] = {
      {"relative link", "../dotfiles/hoonk.json", "", "dotfiles/hoonk.json"},
      {"absolute link", "@/dotfiles/hoonk.json", "", "dotfiles/hoonk.json"},
      {"a link to a link", "../dotfiles/current.json", "hoonk-v2.json", "dotfiles/hoonk-v2.json"},
      {"a link whose file is not there yet", "../dotfiles/new.json", "", "dotfiles/new.json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root / "hoonk");
    fs::remove_all(m_root / "dotfiles");
    fs::create_directories(m_root / "hoonk");
    fs::create_directories(m_root / "dotfiles");
    std::string link = c.link[0] == '@' ? m_root.string() + c.link.substr(1) : c.link;
    fs::create_symlink(link, m_file);
    if (!c.second_link.empty()) fs::create_symlink(c.second_link, m_root / "dotfiles" / "current.json");
    if (c.target_exists) {
      put(m_root / c.target, "{}");
      ::chmod((m_root / c.target).c_str(), 0600);
    }
    auto written = write_file_atomically(m_file, "{\"idleThreshold\":5}\n");
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(fs::read_symlink(m_file), link);
    EXPECT_EQ(slurp(m_root / c.target), "{\"idleThreshold\":5}\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_root / c.target)));
    if (c.target_exists) {
      EXPECT_EQ(mode_of(m_root / c.target), 0600u);
    }
    EXPECT_EQ(files_in(m_root / "hoonk"), std::vector<std::string>{"settings.json"}) << "nothing left beside";
  }
}

TEST_F(FilesTest, ALoopOfLinksIsAnErrorAndChangesNothing) {
  fs::create_directories(m_root / "hoonk");
  fs::create_symlink("other.json", m_file);
  fs::create_symlink("settings.json", m_root / "hoonk" / "other.json");
  auto written = write_file_atomically(m_file, "{}");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("too many links"), std::string::npos) << written.error();
  EXPECT_TRUE(fs::is_symlink(m_file));
}

// A file chosen in a save dialog is the one written: a link already at that name is replaced by the new file
// and what it pointed at stays as it was, wherever that is.
TEST_F(FilesTest, ReplacingALinkWritesAFileInItsPlaceAndLeavesItsTargetAlone) {
  fs::create_directories(m_root / "hoonk");
  fs::create_directories(m_root / "elsewhere");
  const fs::path victim = m_root / "elsewhere" / "precious.txt";
  put(victim, "precious");
  ::chmod(victim.c_str(), 0640);
  for (const std::string& link :
       {victim.string(), std::string("../elsewhere/precious.txt"), std::string("../elsewhere/missing.txt")}) {
    SCOPED_TRACE(link);
    fs::remove(m_file);
    fs::create_symlink(link, m_file);
    Umask mask(022);
    auto written = write_chosen_file_atomically(m_file, "a,b\r\n");
    ASSERT_TRUE(written) << written.error();
    EXPECT_FALSE(fs::is_symlink(m_file));
    EXPECT_EQ(slurp(m_file), "a,b\r\n");
    EXPECT_EQ(mode_of(m_file), 0644u) << "the link's target lends no mode";
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(mode_of(victim), 0640u);
    EXPECT_FALSE(fs::exists(m_root / "elsewhere" / "missing.txt"));
    EXPECT_EQ(files_in(m_root / "hoonk"), std::vector<std::string>{"settings.json"}) << "nothing left beside";
  }
}

// Some folders cannot be flushed (here: one the user may write in but not read); the file is replaced all the
// same, and saying "not saved" would be a lie.
TEST_F(FilesTest, AFolderThatCannotBeFlushedAfterTheRenameIsNoFailure) {
  put(m_file, "{\"old\":true}");
  ::chmod(m_root.c_str(), 0755);
  ::chmod((m_root / "hoonk").c_str(), 0777);
  ::chmod(m_file.c_str(), 0666);
  ::chmod((m_root / "hoonk").c_str(), 0333);  // write and enter, but not open for reading
  std::string result = testing::run_unprivileged([&] {
    auto written = write_file_atomically(m_file, "{\"new\":true}");
    return written ? std::string() : written.error();
  });
  EXPECT_EQ(result, "");
  ::chmod((m_root / "hoonk").c_str(), 0755);
  EXPECT_EQ(slurp(m_file), "{\"new\":true}");
}

}  // namespace
}  // namespace hoonk
