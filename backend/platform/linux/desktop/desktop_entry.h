// Writing values of freedesktop.org desktop entries (.desktop files): the quoting of the Exec key's arguments
// and the escapes of string values. GUI-free; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hoonk::linux {

// One argument of an Exec line: in double quotes (with ", `, $ and \ escaped by a backslash) when it holds a
// character the desktop entry format reserves, as it stands otherwise; a literal % is doubled either way.
std::string desktop_exec_argument(std::string_view argument);

// The arguments as one Exec line, separated by spaces.
std::string desktop_exec_line(const std::vector<std::string>& argv);

// A string value as it is written after "Key=": backslash, line feed, tab and carriage return escaped, and a
// leading space written as \s so that it is kept.
std::string desktop_string_value(std::string_view value);

}  // namespace hoonk::linux
