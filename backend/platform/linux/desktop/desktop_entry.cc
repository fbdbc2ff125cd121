/*
 * Turns raw strings into desktop entry text, byte by byte and with no shared state. The Exec line
 * is joined from separately quoted arguments and does not get the string value escapes.
 */
#include "platform/linux/desktop/desktop_entry.h"

namespace hoonk::linux {

std::string desktop_exec_argument(std::string_view argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // Without quotes an empty argument would vanish from the line.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quote) out.push_back('"');
  for (char ch : argument) {
    if (ch == '%') {
      out += "%%";
      continue;
    }
    if (quote && (ch == '"' || ch == '`' || ch == '$' || ch == '\\')) out.push_back('\\');
    out.push_back(ch);
  }
  if (quote) out.push_back('"');
  return out;
}

std::string desktop_exec_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    // Even an empty first argument has left two quotes here, so its separator is not lost.
    if (!line.empty()) line.push_back(' ');
    line += desktop_exec_argument(argument);
  }
  return line;
}

std::string desktop_string_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char ch = value[i];
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        // Only a space at index 0 is escaped: of two leading spaces the second stays plain.
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out.push_back(ch);
    }
  }
  return out;
}

}  // namespace hoonk::linux
