// A test fixture with a folder of its own: `m_root`, made fresh under /tmp before each test and removed after it
// with everything in it, also where the test took the owner's rights away from a folder in it (a test of a
// folder nobody may write to). Plus the two file helpers such tests use.
// Call from the test's thread.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace hoonk::testing {

// Removes `path` and all below it, giving each folder back its owner's rights first. Never follows a link.
inline void remove_tree(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec))) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(path, ec)) entries.push_back(entry.path());
    for (const auto& entry : entries) remove_tree(entry);
  }
  fs::remove(path, ec);
}

class TempFolderTest : public ::testing::Test {
 protected:
  // `prefix` names the folder, so that one a crashed test left behind says whose it is.
  explicit TempFolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}

  void SetUp() override {
    std::string name = "/tmp/" + m_prefix + "-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
    m_root = name;
  }
  void TearDown() override {
    if (!m_root.empty()) remove_tree(m_root);
  }

  std::filesystem::path m_root;

 private:
  std::string m_prefix;
};

// The whole text of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text` to `path`, making the folders on the way.
inline void put(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace hoonk::testing
