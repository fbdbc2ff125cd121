/*
 * Feeds the sandbox probe three sets of tool paths, each broken in one way, and checks that it
 * refuses with an error naming the cause.
 */
#include "platform/linux/web/web_sandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace hoonk::linux {
namespace {

// A stand-in for bwrap that fails the way it does where user namespaces are off.
std::filesystem::path failing_bwrap(const std::filesystem::path& dir) {
  auto path = dir / "bwrap";
  // The temporary stream closes at the end of this statement, so the script is complete before
  // anything runs it.
  std::ofstream(path) << "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(WebSandboxTest, RefusesWhereBwrapCannotRun) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("hoonk-sandbox-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string bwrap = failing_bwrap(dir).string();
  struct Case {
    const char* what;
    SandboxTools tools;
    const char* error;
  };
  // /bin/true fills the slot not under test: it exists, so only the other path can cause the
  // refusal.
  const Case cases[] = {
      {"no bwrap", {"/nonexistent/bwrap", "/bin/true"}, "/nonexistent/bwrap is missing"},
      {"no proxy", {"/bin/true", "/nonexistent/xdg-dbus-proxy"}, "/nonexistent/xdg-dbus-proxy is missing"},
      {"no namespaces", {bwrap, "/bin/true"}, "cannot make the namespaces it needs (bwrap: No permissions"},
  };
  for (const auto& c : cases) {
    auto probed = probe_web_sandbox(c.tools);
    ASSERT_FALSE(probed.ok()) << c.what;
    // A fragment is enough; the third one also shows that bwrap's own stderr text reaches the
    // error.
    EXPECT_NE(probed.error().find(c.error), std::string::npos) << c.what << ": " << probed.error();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hoonk::linux
