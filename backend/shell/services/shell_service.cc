// "shell": open an address with the desktop's default handler for its scheme.
#include <algorithm>
#include <cctype>

#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"
#include "shell/services/shell_service.h"

namespace hoonk {

namespace {

// A mailto header name as the mail client will read it: percent escapes decoded, in lower case.
std::string header_name(std::string_view raw) {
  std::string name;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An escape is decoded only if two hex digits follow; otherwise the percent sign is kept as it
    // stands. `%61ttach` becomes `attach`, and the bounds check keeps a name ending in `%6` from
    // being read past its end.
    if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      name.push_back(static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      name.push_back(raw[i]);
    }
  }
  // Done after decoding, so that an escaped capital such as `%41` is lowered as well.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return name;
}

// Some mail clients honour header fields beyond a message's text, `attach=` above all (it attaches any file
// the user can read): a mailto address may set only the recipients, the subject and the body.
Result<void> check_mailto_fields(std::string_view rest, const std::string& quoted) {
  auto query = rest.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view fields = rest.substr(query + 1);
  while (!fields.empty()) {
    auto amp = fields.find('&');
    std::string_view field = fields.substr(0, amp);
    // Moves on before the field is looked at, so that the `continue` for an empty field, as
    // between two ampersands, cannot loop forever.
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    if (field.empty()) continue;
    // A field without `=` counts as a name in full, because substr up to npos takes everything.
    // Values are not examined.
    std::string name = header_name(field.substr(0, field.find('=')));
    if (name != "to" && name != "cc" && name != "bcc" && name != "subject" && name != "body")
      return make_error(quoted + " sets `" + name +
                        "`: a mailto address may set only to, cc, bcc, subject and body");
  }
  return {};
}

}  // namespace

Result<void> check_openable_address(std::string_view address) {
  // Messages quote at most the first 200 bytes, so a huge address does not produce a huge error.
  auto quoted = "`" + std::string(address.substr(0, 200)) + (address.size() > 200 ? "…" : "") + "`";
  if (address.empty()) return make_error("the address is empty");
  // The bytes are compared as unsigned; as signed chars, those of non-ASCII text would be negative
  // and count as control characters.
  if (std::any_of(address.begin(), address.end(), [](unsigned char ch) { return ch <= 0x20 || ch == 0x7f; }))
    return make_error(quoted + " is not a valid address (spaces or control characters)");
  auto colon = address.find(':');
  // Without a colon the scheme is empty and refused just below, so `colon + 1` further down is
  // computed only for a colon that was found.
  std::string scheme(address.substr(0, colon == std::string_view::npos ? 0 : colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char ch) { return std::tolower(ch); });
  if (scheme != "http" && scheme != "https" && scheme != "mailto")
    return make_error("only http, https and mailto addresses are opened, not " + quoted);
  std::string_view rest = address.substr(colon + 1);
  if (scheme == "mailto") {
    if (rest.empty()) return make_error(quoted + " names no recipient");
    return check_mailto_fields(rest, quoted);
  }
  if (!rest.starts_with("//")) return make_error(quoted + " is not a valid " + scheme + " address");
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  std::string_view host =
      authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  // A leading colon means a port with no host before it.
  if (host.empty() || host.starts_with(':')) return make_error(quoted + " names no host");
  return {};
}

namespace {

class ShellService final : public OperationTable {
 public:
  ShellService() : OperationTable("shell") {
    on("open", [this](const json& args, CallContext& c, Responder r) {
      const std::string cmd = command("open");
      auto address = string_arg(args, "path", cmd);
      if (!address) return r.reject(address.error());
      auto with = optional_string_arg(args, "with", cmd);
      if (!with) return r.reject(with.error());
      if (with.value())
        return r.reject(not_supported(cmd, "addresses open only with the desktop's default handler"));
      if (auto ok = check_openable_address(address.value()); !ok) return r.reject(cmd + ": " + ok.error());
      // The desktop answers after this handler may have returned, so the callback shares ownership
      // of the responder. It must come after the checks above, which still reject through `r`.
      auto pending = std::make_shared<Responder>(std::move(r));
      c.app.platform().open_address(address.value(), [pending](Result<void> opened) {
        if (!opened) return pending->reject(opened.error());
        pending->resolve(nullptr);
      });
    });
    unsupported({"execute", "spawn", "kill", "stdin_write"}, "Hoonk runs no other programs for the page");
  }
};

}  // namespace

std::unique_ptr<Service> make_shell_service() { return std::make_unique<ShellService>(); }

}  // namespace hoonk
