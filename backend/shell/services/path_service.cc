// "path": resolve, against the current folder or one of the well-known folders.
#include <system_error>

#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/path_service.h"
#include "shell/services/services.h"

namespace hoonk {

// Works on the text of the paths alone. From base "/home/u", the segments "a" and "../b" give
// "/home/u/b", while "a", "/etc" and "x" give "/etc/x".
std::filesystem::path resolve_path(const std::filesystem::path& base,
                                   const std::vector<std::string>& segments) {
  std::filesystem::path path = base;
  for (const std::string& segment : segments) {
    // Appending an empty path would only add a trailing separator.
    if (segment.empty()) continue;
    std::filesystem::path part(segment);
    path = part.is_absolute() ? part : path / part;
  }
  // Folds "." and ".." without looking at the disk, so ".." after a symbolic link removes the
  // link's name rather than going to its target's parent.
  path = path.lexically_normal();
  // "/a/b/" becomes "/a/b"; "/" stays.
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

// The match is exact, including case: "appData" is found, "appdata" is not.
std::optional<BaseDirectory> base_directory_named(std::string_view name) {
  static constexpr std::pair<std::string_view, BaseDirectory> kNames[] = {
      {"resource", BaseDirectory::Resource},
      {"home", BaseDirectory::Home},
      {"temp", BaseDirectory::Temp},
      {"appConfig", BaseDirectory::AppConfig},
      {"appData", BaseDirectory::AppData},
      {"appCache", BaseDirectory::AppCache},
      {"appLocalData", BaseDirectory::AppLocalData},
  };
  for (auto [n, directory] : kNames)
    if (n == name) return directory;
  return std::nullopt;
}

namespace {

class PathService final : public OperationTable {
 public:
  PathService() : OperationTable("path") {
    on("resolve", [this](const json& args, CallContext& c, Responder r) { resolve(args, c, std::move(r)); });
  }

 private:
  // Checks the argument types before any folder is looked up. Each failure returns right after its
  // reject, so the responder is used once.
  void resolve(const json& args, CallContext& c, Responder r) {
    const std::string cmd = command("resolve");
    std::vector<std::string> segments;
    if (auto paths = args.find("paths"); paths != args.end() && !paths->is_null()) {
      if (!paths->is_array()) return r.reject(invalid_argument(cmd, "paths", "expected a list of paths"));
      for (const json& p : *paths) {
        if (!p.is_string()) return r.reject(invalid_argument(cmd, "paths", "expected a list of paths"));
        segments.push_back(p.get<std::string>());
      }
    }
    auto directory_name = optional_string_arg(args, "directory", cmd);
    if (!directory_name) return r.reject(directory_name.error());
    std::filesystem::path base;
    // With a folder named, the current folder is never read, so a failure to read it cannot affect
    // such a call.
    if (directory_name.value()) {
      auto directory = base_directory_named(*directory_name.value());
      if (!directory)
        return r.reject(
            invalid_argument(cmd, "directory", "unknown folder `" + *directory_name.value() + "`"));
      auto folder = c.app.platform().base_directory(*directory, c.app.config().identifier);
      if (!folder) return r.reject(folder.error());
      base = folder.value();
    } else {
      std::error_code ec;
      // The error_code form reports failure, such as a deleted current folder, without throwing,
      // so the page gets an error text.
      base = std::filesystem::current_path(ec);
      if (ec) return r.reject("cannot read the current folder: " + ec.message());
    }
    // Without segments this replies with the base folder itself, normalised.
    r.resolve(resolve_path(base, segments).string());
  }
};

}  // namespace

std::unique_ptr<Service> make_path_service() { return std::make_unique<PathService>(); }

}  // namespace hoonk
