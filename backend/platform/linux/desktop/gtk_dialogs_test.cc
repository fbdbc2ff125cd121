/*
 * Covers the two GUI-free helpers behind the dialogs, so no window is opened. Patterns are
 * compared with literal strings and then run through a real GTK filter; default paths are resolved
 * against a temporary tree that has a documents folder, a home folder and a name with nothing
 * behind it.
 */
#include "platform/linux/desktop/gtk_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace hoonk::linux {
namespace {

TEST(ExtensionPattern, MatchesTheExtensionInAnyCase) {
  EXPECT_EQ(extension_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(extension_pattern("M4A"), "*.[mM]4[aA]");
  EXPECT_EQ(extension_pattern("*"), "*");
  EXPECT_EQ(extension_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  // Inside a longer extension `*` and `?` are bracketed so that they match themselves; only an
  // extension that is exactly "*" stays a wildcard.
  EXPECT_EQ(extension_pattern("a*?"), "*.[aA][*][?]");
  // GTK's own matcher agrees.
  GtkFileFilter* filter = gtk_file_filter_new();
  // A new filter starts with a floating reference. Sinking it makes the test the owner, so the
  // unref at the end releases it.
  g_object_ref_sink(filter);
  gtk_file_filter_add_pattern(filter, extension_pattern("mp3").c_str());
  // The bare name "mp3" must not match, because the pattern asks for a dot before the extension.
  for (auto [name, matches] :
       {std::pair{"song.mp3", true}, std::pair{"SONG.MP3", true}, std::pair{"song.Mp3", true},
        std::pair{"song.mp4", false}, std::pair{"mp3", false}}) {
    GtkFileFilterInfo info{};
    // `contains` tells the filter which fields of `info` are filled in; a pattern rule needs the
    // display name.
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    EXPECT_EQ(static_cast<bool>(gtk_file_filter_filter(filter, &info)), matches) << name;
  }
  g_object_unref(filter);
}

// The export's bare file name starts in the documents folder, else home, never where Hoonk was started from.
TEST(DialogDefaultPath, ABareNameStartsInTheDocumentsFolderElseHome) {
  char name[] = "/tmp/hoonk-dialog-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::filesystem::path root = name;
  std::filesystem::create_directories(root / "Documents");
  std::filesystem::create_directories(root / "home");
  // Named strings, because each Case keeps only their c_str() pointers and these must stay valid
  // through the loop.
  const std::string documents = (root / "Documents").string(), home = (root / "home").string(),
                    missing = (root / "gone").string();
  struct Case {
    const char* asked;
    const char* documents;
    const char* home;
    std::filesystem::path expected;
  };
  // A documents folder that is null or does not exist gives way to home, two empty strings leave
  // the bare name as it is, and an absolute path ignores both folders.
  for (const Case& c :
       {Case{"hoonk-history.csv", documents.c_str(), home.c_str(), root / "Documents" / "hoonk-history.csv"},
        Case{"hoonk-history.csv", nullptr, home.c_str(), root / "home" / "hoonk-history.csv"},
        Case{"hoonk-history.csv", missing.c_str(), home.c_str(), root / "home" / "hoonk-history.csv"},
        Case{"hoonk-history.csv", "", "", "hoonk-history.csv"},
        Case{"/srv/out.csv", documents.c_str(), home.c_str(), "/srv/out.csv"}}) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(dialog_default_path(c.asked, c.documents, c.home), c.expected);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace hoonk::linux
