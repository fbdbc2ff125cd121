/*
 * Checks how sound names turn into paths, first the joining function alone, then the whole lookup
 * on a real directory tree. The lookup cases are table rows: each lists the entries to create, the
 * name to resolve and the path expected, and a shared fixture builds the tree and captures the
 * console. Two further tests cover what the table cannot express, an environment variable that
 * changes between calls and a folder the user may not enter.
 */
#include "audio/sound_resolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "audio/audio_test_support.h"
#include "testing/capturing_console.h"
#include "testing/unprivileged.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using testing::CapturingConsole;

// The expected path is written for a resource folder of "/res"; nothing on disk is touched, as
// joining works on text alone.
struct JoinCase {
  std::string name;
  std::string expected;
};

// The quotes keep the empty name visible in the output.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class JoinOntoResourceDirTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinOntoResourceDirTest, Joins) {
  EXPECT_EQ(join_onto_resource_dir("/res", GetParam().name), fs::path(GetParam().expected));
}

// A component is rewritten only when it is exactly "..", so "..." and "..a" pass through.
// "music/../a.mp3" is not shortened to "a.mp3": the marker is an ordinary folder name and cancels
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, JoinOntoResourceDirTest,
    ::testing::Values(JoinCase{"hoooonk.mp3", "/res/hoooonk.mp3"}, JoinCase{"", "/res"},
                      JoinCase{"sub/a.mp3", "/res/sub/a.mp3"}, JoinCase{"../a.mp3", "/res/_up_/a.mp3"},
                      JoinCase{"../../a.mp3", "/res/_up_/_up_/a.mp3"}, JoinCase{"..", "/res/_up_"},
                      JoinCase{"./a.mp3", "/res/a.mp3"}, JoinCase{"a/./b/../c", "/res/a/b/_up_/c"},
                      JoinCase{"a//b/", "/res/a/b"}, JoinCase{"...", "/res/..."},
                      JoinCase{"..a/b..", "/res/..a/b.."},
                      JoinCase{"_up_/public/music/a.mp3", "/res/_up_/public/music/a.mp3"},
                      JoinCase{"music/../a.mp3", "/res/music/_up_/a.mp3"}));

// The tree every case starts from: a packaged application (resource folder app/Resources, executable in
// app/bin) and a project checkout (proj/backend, the page's files in proj/public).
constexpr const char* kRes = "app/Resources";
constexpr const char* kExe = "app/bin";
constexpr const char* kProject = "proj/backend";

// Rows are filled in by position, so the order of the fields matters: a row that sets exe_known
// must also give project and resource_known. Moving a field silently changes what the rows mean
// wherever the types still fit.
struct ResolveCase {
  std::string name;
  // Entries to make, relative to the tree: "a/b" a file, "a/b/" a folder, "a/b -> target" a symbolic link.
  std::vector<std::string> entries;
  // Passed to resolve() as it stands, never joined to the tree by the test.
  std::string sound;
  // Relative to the tree, or "!" for the not-found error; an absolute path is compared as it is.
  std::string expected;
  // BACKEND_PROJECT_DIR relative to the tree; unset when empty.
  std::string project = kProject;
  // False leaves the folder unset in ResolverPaths, which removes all four resource candidates;
  // exe_known does the same for the single executable candidate.
  bool resource_known = true;
  bool exe_known = true;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class SoundResolverTest : public ::testing::TestWithParam<ResolveCase> {
 protected:
  // The arrow is looked for first, since a link entry would otherwise be created as a file with "
  // -> " in its name.
  void make(const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
      if (auto arrow = entry.find(" -> "); arrow != std::string::npos) {
        fs::path link = m_tree / entry.substr(0, arrow);
        fs::create_directories(link.parent_path());
        // Skips the four characters of " -> ". The target is stored as written, so a relative one
        // counts from the link's own folder: "../bin/music/a.mp3" in app/Resources leads to
        // app/bin/music/a.mp3. It need not exist, which is how a dangling link is made.
        fs::create_symlink(entry.substr(arrow + 4), link);
      } else if (entry.ends_with('/')) {
        fs::create_directories(m_tree / entry);
      } else {
        testing::write_file(m_tree / entry, "sound");
      }
    }
  }
  std::string at(std::string_view relative) const { return (m_tree / relative).string(); }

  // GoogleTest builds a new fixture for each case, so entries and console lines do not carry over
  // from one row to the next.
  testing::TempDir m_tree;
  // Shared with the resolver, so the test can read afterwards what the resolver wrote.
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
};

TEST_P(SoundResolverTest, Resolves) {
  const ResolveCase& c = GetParam();
  make(c.entries);
  ResolverPaths paths;
  if (c.resource_known) paths.resource_dir = m_tree / kRes;
  if (c.exe_known) paths.exe_dir = m_tree / kExe;
  std::optional<std::string> project;
  if (!c.project.empty()) project = at(c.project);
  // The variable's name is spelled out here instead of taken from the constant, so a changed
  // constant yields no project folder and the project rows fail.
  SoundResolver resolver(
      paths,
      [project](const char* name) {
        return std::string_view(name) == "BACKEND_PROJECT_DIR" ? project : std::nullopt;
      },
      m_console);

  auto resolved = resolver.resolve(c.sound);
  // On a miss, the returned error and the one line on standard error must be the same text.
  if (c.expected == "!") {
    std::string error = "❌ ERROR: Sound file '" + c.sound + "' not found in any location!";
    ASSERT_FALSE(resolved.ok()) << resolved.value();
    EXPECT_EQ(resolved.error(), error);
    EXPECT_EQ(m_console->err_lines(), std::vector<std::string>{error});
  } else {
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    // The path is compared as text, not by the file it leads to, so a link must come back under
    // its own name and ".." must stay in the path.
    EXPECT_EQ(resolved.value(), c.expected.starts_with('/') ? c.expected : at(c.expected));
    // A successful lookup must print nothing, even if earlier candidates were missing.
    EXPECT_TRUE(m_console->lines().empty());
  }
}

// The ".." rows create the music folder as well, because the system must pass through it before
// climbing. An empty name matches the resource folder itself, the first candidate. In
// ProjectFolderNotText the sound does exist beneath the folder with byte FF, so only the UTF-8
// test explains the miss. NulInTheName gives its length, 5 + 1 + 2 = 8, to keep the NUL; a name
// cut there would find a.mp3.
INSTANTIATE_TEST_SUITE_P(
    Candidates, SoundResolverTest,
    ::testing::Values(
        ResolveCase{"ResourceFolderItself", {"app/Resources/a.mp3"}, "a.mp3", "app/Resources/a.mp3"},
        ResolveCase{"UpPublicMusic",
                    {"app/Resources/_up_/public/music/a.mp3"},
                    "a.mp3",
                    "app/Resources/_up_/public/music/a.mp3"},
        ResolveCase{"ResourceMusic", {"app/Resources/music/a.mp3"}, "a.mp3", "app/Resources/music/a.mp3"},
        ResolveCase{
            "ResourceResources", {"app/Resources/resources/a.mp3"}, "a.mp3", "app/Resources/resources/a.mp3"},
        ResolveCase{"ExecutableMusic", {"app/bin/music/a.mp3"}, "a.mp3", "app/bin/music/a.mp3"},
        ResolveCase{"ProjectPublicMusic", {"proj/public/music/a.mp3"}, "a.mp3", "proj/public/music/a.mp3"},
        ResolveCase{"ProjectFolderWithTrailingSlash",
                    {"proj/public/music/a.mp3"},
                    "a.mp3",
                    "proj/public/music/a.mp3",
                    "proj/backend/"},
        ResolveCase{"DirectlyInTheResourceFolderBeatsItsMusicFolder",
                    {"app/Resources/hoooonk.mp3", "app/Resources/music/hoooonk.mp3"},
                    "hoooonk.mp3",
                    "app/Resources/hoooonk.mp3"},
        ResolveCase{"FirstOfTheRestWins",
                    {"app/Resources/_up_/public/music/a.mp3", "app/Resources/music/a.mp3",
                     "app/Resources/resources/a.mp3", "app/bin/music/a.mp3", "proj/public/music/a.mp3"},
                    "a.mp3",
                    "app/Resources/_up_/public/music/a.mp3"},
        ResolveCase{"ExecutableBeforeProject",
                    {"app/bin/music/a.mp3", "proj/public/music/a.mp3"},
                    "a.mp3",
                    "app/bin/music/a.mp3"},
        ResolveCase{
            "SubPathUnderEachBase", {"app/bin/music/sub/a.mp3"}, "sub/a.mp3", "app/bin/music/sub/a.mp3"},
        ResolveCase{"DotDotIsUpUnderTheResourceFolder",
                    {"app/a.mp3", "app/Resources/_up_/a.mp3"},
                    "../a.mp3",
                    "app/Resources/_up_/a.mp3"},
        ResolveCase{"DotDotClimbsUnderTheExecutableFolder",
                    {"app/bin/music/", "app/bin/a.mp3"},
                    "../a.mp3",
                    "app/bin/music/../a.mp3"},
        ResolveCase{"DotDotClimbsUnderTheProject",
                    {"proj/public/music/", "proj/public/a.mp3"},
                    "../a.mp3",
                    "proj/public/music/../a.mp3"},
        ResolveCase{"EmptyNameIsTheResourceFolder", {"app/Resources/"}, "", "app/Resources"},
        ResolveCase{"AbsolutePathUnchangedUntested", {}, "/nowhere/at all.mp3", "/nowhere/at all.mp3"},
        ResolveCase{"AFolderCounts", {"app/Resources/music/a.mp3/"}, "a.mp3", "app/Resources/music/a.mp3"},
        ResolveCase{"LinksAreFollowed",
                    {"app/Resources/a.mp3 -> ../bin/music/a.mp3", "app/bin/music/a.mp3"},
                    "a.mp3",
                    "app/Resources/a.mp3"},
        ResolveCase{"DanglingLinkIsMissing",
                    {"app/Resources/a.mp3 -> nowhere.mp3", "app/bin/music/a.mp3"},
                    "a.mp3",
                    "app/bin/music/a.mp3"},
        ResolveCase{"NothingFound", {"app/Resources/b.mp3", "app/bin/music/"}, "a.mp3", "!"},
        ResolveCase{"ProjectUnset", {"proj/public/music/a.mp3"}, "a.mp3", "!", ""},
        ResolveCase{
            "ProjectFolderNotText", {"proj\xff/public/music/a.mp3"}, "a.mp3", "!", "proj\xff/backend"},
        ResolveCase{"ResourceFolderUnknown",
                    {"app/Resources/a.mp3", "app/bin/music/a.mp3"},
                    "a.mp3",
                    "app/bin/music/a.mp3",
                    kProject,
                    false},
        ResolveCase{"ExecutableFolderUnknown",
                    {"app/bin/music/a.mp3", "proj/public/music/a.mp3"},
                    "a.mp3",
                    "proj/public/music/a.mp3",
                    kProject,
                    true,
                    false},
        ResolveCase{"NoBaseKnown", {"app/bin/music/a.mp3"}, "a.mp3", "!", "", false, false},
        ResolveCase{"NulInTheName", {"app/Resources/a.mp3"}, std::string("a.mp3\0.x", 8), "!"}),
    [](const auto& info) { return info.param.name; });

// Guards against reading the variable once and keeping it: one resolver must follow each change of
// value.
TEST(SoundResolverEnvTest, ReadsTheProjectFolderAtEachResolution) {
  testing::TempDir tree;
  testing::write_file(tree / "one/public/music/a.mp3", "1");
  testing::write_file(tree / "two/public/music/a.mp3", "2");
  auto console = std::make_shared<CapturingConsole>();
  std::optional<std::string> value;
  int reads = 0;
  // Empty paths leave the project folder as the sole source of candidates. The lambda captures by
  // reference, so later assignments to value reach it; the comma counts the call and then returns
  // the current value.
  SoundResolver resolver(
      {}, [&](const char*) { return ++reads, value; }, console);

  // With the variable unset there is no candidate at all, so the lookup fails although both files
  // exist.
  EXPECT_FALSE(resolver.resolve("a.mp3").ok());
  value = (tree / "one/backend").string();
  EXPECT_EQ(resolver.resolve("a.mp3").value(), (tree / "one/public/music/a.mp3").string());
  // Both folders hold a file of the same name, so only the returned path tells which value was
  // used.
  value = (tree / "two/backend").string();
  EXPECT_EQ(resolver.resolve("a.mp3").value(), (tree / "two/public/music/a.mp3").string());
  // Three lookups, one read each: the failed one counts too.
  EXPECT_EQ(reads, 3);
}

// A folder that cannot be entered hides what is in it. Root enters every folder, so the resolution runs as an
// ordinary user.
TEST(SoundResolverPermissionTest, AnEntryThatCannotBeExaminedIsMissing) {
  testing::TempDir tree;
  // The same name exists under both folders. The resource folder is tried first, so falling
  // through to the executable folder shows that the hidden file was passed over.
  testing::write_file(tree / "app/Resources/locked/a.mp3", "hidden");
  testing::write_file(tree / "app/bin/music/locked/a.mp3", "visible");
  // Without search permission on the folder, examining the file gives an error instead of a plain
  // "not found"; both must count as missing.
  fs::permissions(tree / "app/Resources/locked", fs::perms::none);
  auto console = std::make_shared<CapturingConsole>();
  SoundResolver resolver(
      {tree / "app/Resources", tree / "app/bin"}, [](const char*) { return std::nullopt; }, console);

  // The lambda returns the path or the error as one string, so a wrong candidate and a failed
  // lookup both show up in the comparison.
  EXPECT_EQ(testing::run_unprivileged([&] {
              auto resolved = resolver.resolve("locked/a.mp3");
              return resolved.ok() ? resolved.value() : resolved.error();
            }),
            (tree / "app/bin/music/locked/a.mp3").string());
}

}  // namespace
}  // namespace hoonk
