// Turning the sound name the page sends into a file on disk. The page sends either the absolute path of a
// sound the user imported, or the bare file name of a built-in sound; built-in sounds sit in different places
// depending on how the program runs (packaged, a development build, the page's source tree), so resolution
// tries those places in a fixed order and takes the first that exists.
// resolve() may be called from any thread; it takes no lock and makes at most six existence tests.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/result.h"

namespace hoonk {

struct ResolverPaths {
  // The application's resource folder; none when the platform cannot tell.
  std::optional<std::filesystem::path> resource_dir;
  // The folder that holds the running executable; none when it cannot be found.
  std::optional<std::filesystem::path> exe_dir;
};

// Reads one environment variable; none when it is unset.
using GetEnv = std::function<std::optional<std::string>(const char* name)>;

// The environment variable naming the back end's project folder in development runs.
inline constexpr const char* kProjectDirVariable = "BACKEND_PROJECT_DIR";

// Joins a relative name onto the resource folder component by component: ".." is written "_up_" (so a
// packaged copy of files from above the project folder stays inside the resource folder), "." and empty
// components are dropped, the rest is copied unchanged.
std::filesystem::path join_onto_resource_dir(const std::filesystem::path& base, std::string_view name);

class SoundResolver {
 public:
  SoundResolver(ResolverPaths paths, GetEnv getenv, std::shared_ptr<Console> console);

  // An absolute name (starting with "/") comes back unchanged, with no existence test. Otherwise the first of
  // these that exists, symbolic links followed (an entry that cannot be examined counts as missing):
  //   1. resource folder / name
  //   2. resource folder / "_up_/public/music/" + name
  //   3. resource folder / "music/" + name
  //   4. resource folder / "resources/" + name
  //   5. executable folder / "music" / name
  //   6. parent of $BACKEND_PROJECT_DIR / "public" / "music" / name (read at each call; skipped when unset or
  //      not valid UTF-8)
  // Candidates 1-4 use join_onto_resource_dir; 5 and 6 append the name as it is, so ".." climbs there.
  // When none exists the error "❌ ERROR: Sound file '<name>' not found in any location!" is written to
  // standard error and returned.
  Result<std::string> resolve(std::string_view name) const;

 private:
  ResolverPaths m_paths;
  GetEnv m_getenv;
  std::shared_ptr<Console> m_console;
};

}  // namespace hoonk
