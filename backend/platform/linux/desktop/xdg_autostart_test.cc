/*
 * Tests the quoting of desktop entries, the choice of the configuration folder and the autostart
 * entry's life on disk. The quoting tests check literal results and then send awkward paths
 * through entry() and back through parse_exec(), which undoes the layers as a desktop would. The
 * fixture gives each disk test a fresh temporary folder as, or above, the configuration home, so
 * the user's real autostart folder is left alone.
 */
#include "platform/linux/desktop/xdg_autostart.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/linux/desktop/desktop_entry.h"

namespace hoonk::linux {
namespace {

namespace fs = std::filesystem;

// Reads an Exec line back the way desktops do: the string escapes, then the quoting, then %% as %.
std::vector<std::string> parse_exec(const std::string& entry_text) {
  GKeyFile* file = g_key_file_new();
  EXPECT_TRUE(
      g_key_file_load_from_data(file, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE, nullptr));
  // Reading the value as a string undoes the key file's escapes, which has to happen before the
  // shell-style parsing below removes the quotes.
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(file);
  EXPECT_NE(exec, nullptr);
  gint argc = 0;
  gchar** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
  g_free(exec);
  std::vector<std::string> out;
  for (gint i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // Erases one percent sign of a pair, and the increment then steps over the one that stays.
    // "%%%%" therefore becomes "%%" and does not collapse to a single sign.
    for (std::size_t at = 0; (at = arg.find("%%", at)) != std::string::npos; ++at) arg.erase(at, 1);
    out.push_back(arg);
  }
  g_strfreev(argv);
  return out;
}

TEST(DesktopEntry, ExecArgumentsAreQuotedOnlyWhenNeeded) {
  EXPECT_EQ(desktop_exec_argument("/usr/bin/hoonk"), "/usr/bin/hoonk");
  EXPECT_EQ(desktop_exec_argument("--minimized"), "--minimized");
  EXPECT_EQ(desktop_exec_argument("/opt/My Apps/hoonk"), "\"/opt/My Apps/hoonk\"");
  // Inside the quotes, the double quote, dollar sign, backtick and backslash each get a backslash
  // in front.
  EXPECT_EQ(desktop_exec_argument("/a\"b$c`d\\e"), "\"/a\\\"b\\$c\\`d\\\\e\"");
  EXPECT_EQ(desktop_exec_argument("/100%/x"), "/100%%/x");
  // An empty argument needs its quotes, or it would vanish from the command line.
  EXPECT_EQ(desktop_exec_argument(""), "\"\"");
  // A leading space is written as \s because key file readers strip plain white space after the
  // equals sign.
  EXPECT_EQ(desktop_string_value(" a\\b\nc\td"), "\\sa\\\\b\\nc\\td");
}

TEST(DesktopEntry, EveryPathComesBackWhole) {
  // Each path stresses some part of the escaping. "%f %u" looks like field codes, which a desktop
  // would replace with file names or addresses if the percent signs were not doubled.
  const std::string paths[] = {
      "/usr/bin/hoonk",         "/opt/My Apps/hoonk",
      "/tmp/a\"b$c`d\\e/hoonk", "/tmp/100%/hoonk",
      "/tmp/ünï cödé/hoonk",    "/tmp/new\nline/hoonk",
      "/tmp/'single'/hoonk",    "/tmp/a;b|c&d>e<f~g*h?i#j(k)/x",
      "/tmp/tab\there/hoonk",   "/tmp/%f %u/hoonk",
  };
  for (const std::string& path : paths) {
    XdgAutostart autostart("/home/u/.config", path);
    auto text = autostart.entry(LoginItem{"io.example.App", "App", "", {"--minimized"}});
    ASSERT_TRUE(text) << text.error();
    // The argument after the path shows that a badly closed quote has not swallowed what follows.
    EXPECT_EQ(parse_exec(text.value()), (std::vector<std::string>{path, "--minimized"})) << text.value();
  }
  // The byte 0xff cannot occur in UTF-8, so entry() has to refuse this path; the relative one
  // below fails the absolute-path check.
  XdgAutostart not_utf8("/home/u/.config", "/tmp/\xff/hoonk");
  EXPECT_FALSE(not_utf8.entry(LoginItem{"io.example.App", "App", "", {}}));
  XdgAutostart relative("/home/u/.config", "hoonk");
  EXPECT_FALSE(relative.entry(LoginItem{"io.example.App", "App", "", {}}));
}

TEST(XdgConfigHome, AbsoluteXdgConfigHomeElseHomeConfig) {
  EXPECT_EQ(xdg_config_home("/x/conf", "/home/u").value(), fs::path("/x/conf"));
  EXPECT_EQ(xdg_config_home(nullptr, "/home/u").value(), fs::path("/home/u/.config"));
  // A variable that is set but empty is treated like an unset one.
  EXPECT_EQ(xdg_config_home("", "/home/u").value(), fs::path("/home/u/.config"));
  EXPECT_EQ(xdg_config_home("relative/conf", "/home/u").value(), fs::path("/home/u/.config"));
  EXPECT_FALSE(xdg_config_home(nullptr, nullptr));
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp() writes the generated name over
    // the X's.
    char pattern[] = "/tmp/hoonk-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }
  // A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
  // text comparison.
  std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path m_root;
  LoginItem m_item{"io.github.hoonk.Hoonk", "Hoonk", "Back to work focus app", {"--minimized"}};
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryIsEnabledReadsItDisableRemovesIt) {
  // The configuration folder does not exist yet, so enable() has to create it, and the space in
  // the executable's path forces quotes in the Exec line.
  XdgAutostart autostart(m_root / "config", "/opt/Hoonk App/bin/hoonk");
  const fs::path entry = m_root / "config" / "autostart" / "io.github.hoonk.Hoonk.desktop";
  EXPECT_EQ(autostart.is_enabled(m_item).value(), false);
  ASSERT_TRUE(autostart.disable(m_item)) << "disabling what is off is fine";

  ASSERT_TRUE(autostart.enable(m_item));
  // Masking with perms::all leaves only the ordinary permission bits and the special ones; what
  // remains must be 0700, access for the owner alone.
  EXPECT_EQ((fs::status(m_root / "config").permissions() & fs::perms::all), fs::perms::owner_all);
  const std::string text = read(entry);
  // The full text is compared, so a changed key, order or line ending fails here.
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Hoonk\nComment=Back to work focus app\n"
            "Exec=\"/opt/Hoonk App/bin/hoonk\" --minimized\nIcon=io.github.hoonk.Hoonk\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(autostart.is_enabled(m_item).value(), true);
  ASSERT_TRUE(autostart.enable(m_item)) << "enabling twice is fine";

  ASSERT_TRUE(autostart.disable(m_item));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(autostart.is_enabled(m_item).value(), false);
}

TEST_F(XdgAutostartTest, AnEntryADesktopTurnedOffIsOffUntilEnabledAgain) {
  // Here the temporary folder itself is the configuration home, and the test writes the entries by
  // hand in place of a desktop.
  XdgAutostart autostart(m_root, "/usr/bin/hoonk");
  const fs::path entry = m_root / "autostart" / "io.github.hoonk.Hoonk.desktop";
  fs::create_directories(entry.parent_path());
  // With neither switch present the entry is on, either switch alone turns it off, and text that
  // does not parse is off without being an error.
  const std::pair<std::string, bool> cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/hoonk\n", true},
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/hoonk\nHidden=true\n", false},
      {"[Desktop Entry]\nType=Application\nExec=/usr/bin/hoonk\nX-GNOME-Autostart-enabled=false\n", false},
      {"this is not a desktop entry", false},
  };
  for (const auto& [text, enabled] : cases) {
    // The temporary stream truncates the previous case's text and closes at the end of the
    // statement, so the new text is on disk before is_enabled() reads it.
    std::ofstream(entry) << text;
    EXPECT_EQ(autostart.is_enabled(m_item).value(), enabled) << text;
  }
  // The file still holds the unparsable text of the last case; enabling replaces it whole instead
  // of editing it.
  ASSERT_TRUE(autostart.enable(m_item));
  EXPECT_EQ(autostart.is_enabled(m_item).value(), true);
}

TEST_F(XdgAutostartTest, FailuresAreReported) {
  // A file where the autostart folder should be.
  std::ofstream(m_root / "autostart") << "";
  // With a plain file at "autostart", the folder cannot be created, and enable() has to pass that
  // on as an error.
  XdgAutostart autostart(m_root, "/usr/bin/hoonk");
  auto enabled = autostart.enable(m_item);
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find("cannot"), std::string::npos) << enabled.error();
  // Both identifiers contain a slash, so entry_path() turns them down and the callers forward its
  // error.
  EXPECT_FALSE(autostart.enable(LoginItem{"../escape", "x", "", {}}));
  EXPECT_FALSE(autostart.is_enabled(LoginItem{"a/b", "x", "", {}}));
}

}  // namespace
}  // namespace hoonk::linux
