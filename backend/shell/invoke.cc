/*
 * Turns the page's JSON text into a checked request and words the bridge's rejections. Parsing
 * works down from the whole text to the command name and then the arguments, returning at the
 * first fault, so the last error can quote the name.
 */
#include "shell/invoke.h"

namespace hoonk {

Result<InvokeRequest> parse_invoke_message(std::string_view message_json) {
  json message = json::parse(message_json, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return make_error("invalid invoke message: not valid JSON");
  if (!message.is_object()) return make_error("invalid invoke message: expected an object with cmd and args");
  auto cmd = message.find("cmd");
  // is_string() must come before get_ref(), which throws when the value has another type.
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return make_error("invalid invoke message: missing command name");
  InvokeRequest request{cmd->get<std::string>(), json::object()};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return make_error("invalid invoke message: args of command `" + request.cmd +
                                              "` must be an object");
    // Moved, as copying a json value recurses once per nesting level.
    request.args = std::move(*args);
  }
  return request;
}

std::string command_not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }

std::string command_not_allowed(std::string_view cmd) {
  return "Command " + std::string(cmd) + " not allowed by ACL";
}

std::string invalid_argument(std::string_view cmd, std::string_view arg, std::string_view detail) {
  return "invalid args `" + std::string(arg) + "` for command `" + std::string(cmd) + "`: " + std::string(detail);
}

}  // namespace hoonk
