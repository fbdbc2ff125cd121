/*
 * Compares and cuts addresses as plain text, without decoding or normalising them.
 */
#include "shell/origin.h"

namespace hoonk {

bool is_on_origin(std::string_view uri, std::string_view origin) {
  if (origin.empty() || !uri.starts_with(origin)) return false;
  if (uri.size() == origin.size()) return true;
  // In range, because the address is longer than `origin` here.
  char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  auto path_start = url.find_first_of("/?#", scheme_end + 3);
  // Without a path, find_first_of gives npos and substr takes the rest.
  return std::string(url.substr(0, path_start));
}

}  // namespace hoonk
