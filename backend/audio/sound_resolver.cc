/*
 * Resolves a sound name by building an ordered list of possible paths and returning the first that
 * exists. Absolute names leave before the list is built. Folders that are not known simply add no
 * entries, so the list may be empty, and then the lookup fails like any other miss. The object's
 * members are not changed after construction.
 */
#include "audio/sound_resolver.h"

#include <system_error>
#include <utility>
#include <vector>

namespace hoonk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kParentMarker = "_up_";

bool can_be_found(const fs::path& path) {
  // The system would read such a path only up to the NUL, which names some other file.
  if (path.native().find('\0') != std::string::npos) return false;
  // The error_code overload reports a folder that may not be searched through ec instead of
  // throwing.
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

// Decodes each sequence from its lead byte; min is the smallest code point that needs that length.
// C0 80 decodes to 0, below 0x80, and is rejected as overlong.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // Since i is below the size, the subtraction cannot wrap, and the loop below stays inside the
    // text.
    if (extra > text.size() - i - 1) return false;
    // Keeps the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
    char32_t cp = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past the last code point are not UTF-8.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// The project folder with its last component removed; none when there is no component to remove.
std::optional<fs::path> parent_of_project(const std::string& value) {
  fs::path dir(value);
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "a/b/" is "a/b"
  if (!dir.has_relative_path()) return std::nullopt;                            // "" or "/"
  return dir.parent_path();
}

}  // namespace

fs::path join_onto_resource_dir(const fs::path& base, std::string_view name) {
  fs::path out = base;
  while (!name.empty()) {
    auto slash = name.find('/');
    std::string_view part = name.substr(0, slash);
    // The last part must empty the name explicitly: npos + 1 wraps to 0, and the loop would never
    // end.
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    out /= part == ".." ? kParentMarker : part;
  }
  return out;
}

// getenv must be callable and console non-null: a relative name calls the first, a failed lookup
// the second.
SoundResolver::SoundResolver(ResolverPaths paths, GetEnv getenv, std::shared_ptr<Console> console)
    : m_paths(std::move(paths)), m_getenv(std::move(getenv)), m_console(std::move(console)) {}

Result<std::string> SoundResolver::resolve(std::string_view name) const {
  if (name.starts_with('/')) return std::string(name);

  std::vector<fs::path> candidates;
  if (const auto& res = m_paths.resource_dir) {
    // The order is the priority. The prefix is joined as text and then split with the name, so
    // ".." in the name becomes the marker here too.
    for (std::string_view prefix : {"", "_up_/public/music/", "music/", "resources/"}) {
      candidates.push_back(join_onto_resource_dir(*res, std::string(prefix) + std::string(name)));
    }
  }
  // Appending an absolute path would replace the folder; the early return above rules that out.
  if (const auto& exe = m_paths.exe_dir) candidates.push_back(*exe / "music" / fs::path(name));
  if (auto project = m_getenv(kProjectDirVariable); project && is_valid_utf8(*project)) {
    if (auto parent = parent_of_project(*project)) {
      candidates.push_back(*parent / "public" / "music" / fs::path(name));
    }
  }

  for (const auto& candidate : candidates) {
    if (can_be_found(candidate)) return candidate.string();
  }
  std::string error = "❌ ERROR: Sound file '" + std::string(name) + "' not found in any location!";
  // Written before the move below empties the string.
  m_console->err(error);
  return make_error(std::move(error));
}

}  // namespace hoonk
