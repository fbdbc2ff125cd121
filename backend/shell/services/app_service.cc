// "app": the application's identity and the shell's version, from the compiled-in configuration.
#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"

namespace hoonk {

namespace {

class AppService final : public OperationTable {
 public:
  AppService() : OperationTable("app") {
    on("name", [](const json&, CallContext& c, Responder r) { r.resolve(c.app.config().package.name); });
    on("version",
       [](const json&, CallContext& c, Responder r) { r.resolve(c.app.config().package.version); });
    on("identifier", [](const json&, CallContext& c, Responder r) { r.resolve(c.app.config().identifier); });
    on("shell_version",
       [](const json&, CallContext&, Responder r) { r.resolve(std::string(kShellVersion)); });
    // The running executable cannot tell which package put it on disk; null says "not known".
    on("bundle_type", [](const json&, CallContext&, Responder r) { r.resolve(nullptr); });
    unsupported({"register_listener", "remove_listener"},
                "this shell sends no application-level events to the page");
  }
};

}  // namespace

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppService>(); }

}  // namespace hoonk
