#include "platform/linux/desktop/gtk_dialogs.h"

#include <gtest/gtest.h>

namespace hoonk::linux {
namespace {

TEST(ExtensionPattern, MatchesTheExtensionInAnyCase) {
  EXPECT_EQ(extension_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(extension_pattern("M4A"), "*.[mM]4[aA]");
  EXPECT_EQ(extension_pattern("*"), "*");
  EXPECT_EQ(extension_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(extension_pattern("a*?"), "*.[aA][*][?]");
  // GTK's own matcher agrees.
  GtkFileFilter* filter = gtk_file_filter_new();
  g_object_ref_sink(filter);
  gtk_file_filter_add_pattern(filter, extension_pattern("mp3").c_str());
  for (auto [name, matches] :
       {std::pair{"song.mp3", true}, std::pair{"SONG.MP3", true}, std::pair{"song.Mp3", true},
        std::pair{"song.mp4", false}, std::pair{"mp3", false}}) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    EXPECT_EQ(static_cast<bool>(gtk_file_filter_filter(filter, &info)), matches) << name;
  }
  g_object_unref(filter);
}

}  // namespace
}  // namespace hoonk::linux
