// A service whose operations are looked up by name in a table, with the common answers: an operation this
// desktop gives no meaning to is answered with an error that names it, and an operation the service does not
// have at all is not found. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "shell/service.h"

namespace hoonk {

class OperationTable : public Service {
 public:
  std::string_view name() const final { return m_name; }
  void call(std::string_view operation, const json& args, CallContext& context, Responder responder) final;

 protected:
  using Handler = std::function<void(const json& args, CallContext& context, Responder responder)>;
  explicit OperationTable(std::string name) : m_name(std::move(name)) {}

  void on(std::string operation, Handler handler) {
    m_handlers.emplace(std::move(operation), std::move(handler));
  }
  // Operations that exist elsewhere but have no meaning here; `why` ends the error text.
  void unsupported(std::initializer_list<std::string_view> operations, const std::string& why);
  // Every operation not handled has no meaning here.
  void unsupported_otherwise(std::string why) { m_otherwise = std::move(why); }

  // "plugin:" + service + "|" + operation, the name the page called.
  std::string command(std::string_view operation) const;

 private:
  std::string m_name;
  std::map<std::string, Handler, std::less<>> m_handlers;
  std::map<std::string, std::string, std::less<>> m_unsupported;
  std::optional<std::string> m_otherwise;
};

// The error of an operation without a meaning here.
std::string not_supported(std::string_view command, std::string_view why);

// Argument readers for a command's argument object. Absent and null are "not given"; anything of another type
// is an error naming the argument and the command.
Result<std::optional<std::string>> optional_string_arg(const json& args, std::string_view key,
                                                       std::string_view command);
Result<std::optional<bool>> optional_bool_arg(const json& args, std::string_view key,
                                              std::string_view command);
Result<std::string> string_arg(const json& args, std::string_view key, std::string_view command);

}  // namespace hoonk
