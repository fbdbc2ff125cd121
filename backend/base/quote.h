// The quoted form in which console lines show a file path: between double quotes, with double quotes,
// backslashes and control characters escaped by a backslash. Bytes that are not valid text pass through
// unchanged: a path is the system's bytes, not necessarily UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace hoonk {

std::string quoted_path(std::string_view path);

}  // namespace hoonk
