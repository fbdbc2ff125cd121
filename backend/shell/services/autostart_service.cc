// "autostart": launch at login, on and off, and whether it is on. Registering the service changes nothing:
// only the page's enable and disable do.
#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"

namespace hoonk {

namespace {

class AutostartService final : public OperationTable {
 public:
  explicit AutostartService(std::vector<std::string> args)
      : OperationTable("autostart"), m_args(std::move(args)) {
    on("enable", [this](const json&, CallContext& c, Responder r) { set(c, true, std::move(r)); });
    on("disable", [this](const json&, CallContext& c, Responder r) { set(c, false, std::move(r)); });
    on("is_enabled", [this](const json&, CallContext& c, Responder r) {
      auto enabled = c.app.platform().launch_at_login(item(c));
      if (!enabled) return r.reject(enabled.error());
      r.resolve(enabled.value());
    });
  }

 private:
  LoginItem item(CallContext& c) const {
    const AppConfig& config = c.app.config();
    return LoginItem{config.identifier, config.product_name, config.package.description, m_args};
  }
  void set(CallContext& c, bool enabled, Responder r) {
    auto done = c.app.platform().set_launch_at_login(item(c), enabled);
    if (!done) return r.reject(done.error());
    r.resolve(nullptr);
  }

  std::vector<std::string> m_args;
};

}  // namespace

std::unique_ptr<Service> make_autostart_service(std::vector<std::string> args) {
  return std::make_unique<AutostartService>(std::move(args));
}

}  // namespace hoonk
