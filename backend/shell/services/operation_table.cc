/*
 * Routes a named operation to its handler, or rejects it with an error text that names the full
 * command. The handler takes over the responder and with it the duty to reply. The argument
 * readers build on each other: string_arg is optional_string_arg with "not given" turned into an
 * error.
 */
#include "shell/services/operation_table.h"

namespace hoonk {

void OperationTable::unsupported(std::initializer_list<std::string_view> operations, const std::string& why) {
  // emplace keeps an existing entry, so the first reason given for an operation stands.
  for (std::string_view operation : operations) m_unsupported.emplace(std::string(operation), why);
}

std::string OperationTable::command(std::string_view operation) const {
  return "plugin:" + m_name + "|" + std::string(operation);
}

// The order sets precedence: a handler beats a refusal of the same name, and a specific reason
// beats the general one. Not found remains only for tables without a general reason.
void OperationTable::call(std::string_view operation, const json& args, CallContext& context,
                          Responder responder) {
  if (auto handler = m_handlers.find(operation); handler != m_handlers.end())
    return handler->second(args, context, std::move(responder));
  if (auto why = m_unsupported.find(operation); why != m_unsupported.end())
    return responder.reject(not_supported(command(operation), why->second));
  if (m_otherwise) return responder.reject(not_supported(command(operation), *m_otherwise));
  responder.reject(command_not_found(command(operation)));
}

std::string not_supported(std::string_view command, std::string_view why) {
  return std::string(command) + " is not supported: " + std::string(why);
}

// Callers test twice: the Result for a wrong type, then the optional for a value not given.
Result<std::optional<std::string>> optional_string_arg(const json& args, std::string_view key,
                                                       std::string_view command) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return make_error(invalid_argument(command, key, "expected a string"));
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<bool>> optional_bool_arg(const json& args, std::string_view key,
                                              std::string_view command) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<bool>();
  if (!it->is_boolean()) return make_error(invalid_argument(command, key, "expected true or false"));
  return std::optional<bool>(it->get<bool>());
}

Result<std::string> string_arg(const json& args, std::string_view key, std::string_view command) {
  auto value = optional_string_arg(args, key, command);
  if (!value) return forward_error(value);
  // An empty string counts as given and passes.
  if (!value.value()) return make_error(invalid_argument(command, key, "missing"));
  return std::move(*value.value());
}

}  // namespace hoonk
