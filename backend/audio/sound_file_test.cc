/*
 * Runs read_sound_file against real files, links, a pipe and a device, mostly inside a temporary
 * folder made for each test. Successful reads are compared byte for byte or by size, and refusals
 * by their exact reason. The expected system messages are the English ones, so the tests depend on
 * the locale the process runs in. One test drops privileges, since file modes do not bind root.
 */
#include "audio/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "audio/audio_test_support.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

// Passing the size keeps any NUL bytes in the content.
std::string text(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(ReadSoundFileTest, ReadsARegularFileWhole) {
  testing::TempDir dir;
  // The single differing byte deep inside shows up a block that was lost, repeated or put in the
  // wrong place, which a uniform fill would hide.
  std::string content(200'000, 'x');
  content[123'456] = 'y';
  testing::write_file(dir / "a.mp3", content);
  auto read = read_sound_file((dir / "a.mp3").string());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(text(read.value()), content);
}

TEST(ReadSoundFileTest, FollowsSymbolicLinks) {
  testing::TempDir dir;
  testing::write_file(dir / "a.mp3", "A");
  std::filesystem::create_symlink(dir / "a.mp3", dir / "link.mp3");
  auto read = read_sound_file((dir / "link.mp3").string());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(text(read.value()), "A");
}

// A size of 0 still gives a one-byte buffer; the first read returns 0 and the result is trimmed
// back to nothing.
TEST(ReadSoundFileTest, ReadsAnEmptyFileAsEmpty) {
  testing::TempDir dir;
  testing::write_file(dir / "empty.mp3", "");
  auto read = read_sound_file((dir / "empty.mp3").string());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read.value().empty());
}

struct Refusal {
  std::string name;
  std::string path;  // "<dir>" is the test's folder
  std::string reason;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class ReadSoundFileRefusalTest : public ::testing::TestWithParam<Refusal> {};

// None of these may block, however long nothing writes to them.
TEST_P(ReadSoundFileRefusalTest, RefusesWithAReason) {
  testing::TempDir dir;
  // No writer ever opens this pipe, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder");
  // The target is never created, so following the link ends in the same error as a missing file.
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  std::filesystem::create_symlink(dir / "fifo", dir / "fifo-link");
  testing::write_file(dir / "file", "A");

  std::string path = GetParam().path;
  // Replaces the five characters of the placeholder; "/dev/zero" and the empty path go through as
  // they are.
  if (path.starts_with("<dir>")) path.replace(0, 5, dir.path().string());
  auto read = read_sound_file(path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), GetParam().reason);
}

// The NUL case spells out its length of 15 (10 for "<dir>/file", 1 for the NUL, 4 for ".mp3"), as
// the literal would otherwise end at the NUL. "<dir>/file" does exist, so a path cut there would
// be read successfully and the test would fail.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReadSoundFileRefusalTest,
    ::testing::Values(Refusal{"Missing", "<dir>/missing.mp3", "No such file or directory"},
                      Refusal{"DanglingLink", "<dir>/dangling", "No such file or directory"},
                      Refusal{"Folder", "<dir>/folder", "Is a directory"},
                      Refusal{"NamedPipe", "<dir>/fifo", "not a regular file (a named pipe)"},
                      Refusal{"LinkToANamedPipe", "<dir>/fifo-link", "not a regular file (a named pipe)"},
                      Refusal{"DevZero", "/dev/zero", "not a regular file (a character device)"},
                      Refusal{"UnderAFile", "<dir>/file/a.mp3", "Not a directory"},
                      Refusal{"Empty", "", "No such file or directory"},
                      Refusal{"NulInThePath", std::string("<dir>/file\0.mp3", 15),
                              "the path contains a NUL byte"}),
    [](const auto& info) { return info.param.name; });

// The limit is inclusive. With 1 << 20 bytes allowed, the 2 MiB file is refused from its reported
// size, while the file of exactly 1 MiB is read into a buffer one byte larger, whose spare byte
// lets the last read see the end of the file.
TEST(ReadSoundFileTest, RefusesAFileOverTheLimit) {
  testing::TempDir dir;
  testing::write_file(dir / "big.wav", std::string(2 << 20, 'x'));
  testing::write_file(dir / "limit.wav", std::string(1 << 20, 'x'));
  auto big = read_sound_file((dir / "big.wav").string(), 1 << 20);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), "file is larger than 1 MiB, too large for a sound");
  auto limit = read_sound_file((dir / "limit.wav").string(), 1 << 20);
  ASSERT_TRUE(limit.ok()) << limit.error();
  EXPECT_EQ(limit.value().size(), std::size_t{1} << 20);
}

// Root reads any file whatever its mode, so the check runs as an ordinary user.
TEST(ReadSoundFileTest, ReportsAFileItMayNotRead) {
  testing::TempDir dir;
  testing::write_file(dir / "locked.mp3", "A");
  // Looking at the file needs no read permission on it, so the refusal comes from open, not from
  // the check before it.
  std::filesystem::permissions(dir / "locked.mp3", std::filesystem::perms::none);
  std::string path = (dir / "locked.mp3").string();
  // Both outcomes become a string, so an unexpected success shows as "read it" in the failure
  // message.
  EXPECT_EQ(testing::run_unprivileged([&] {
              auto read = read_sound_file(path);
              return read.ok() ? std::string("read it") : read.error();
            }),
            "Permission denied");
}

}  // namespace
}  // namespace hoonk
