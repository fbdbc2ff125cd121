#include "app/assembly.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/services.h"
#include "app/tray.h"
#include "app/window_events.h"
#include "base/console.h"
#include "config/app_config.h"
#include "config/assets.h"
#include "config/grant_table.h"
#include "shell/builder.h"

namespace hoonk {

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "Hoonk: %s\n", message.c_str());
  std::fflush(nullptr);
  std::exit(1);
}

}  // namespace

int run() {
  auto console = std::make_shared<StdConsole>();

  Builder builder;
  add_services(builder);
  builder.setup([console](App& app) -> Result<void> {
        // The audio worker starts here, before the tray.
        auto tray = build_tray(app, console);
        if (!tray) return make_error(tray.error());
        return {};
      })
      .on_window_event([console](Window& window, WindowEvent& event) { handle_window_event(window, event, *console); })
      .invoke_handler([](CallContext& call, const InvokeRequest& request) -> std::optional<Reply> {
        if (request.cmd == "show_main_window") {
          call.window.show_restore_focus();
          return Reply(json(nullptr));
        }
        return std::nullopt;
      });

  Context context{app_config(), &built_in_assets(), &page_grant()};
  auto app = builder.build(std::move(context), create_platform());
  if (!app) fatal("error while running the application: " + app.error());
  auto status = app.value()->run();
  if (!status) fatal("error while running the application: " + status.error());
  // Nothing runs at exit: the audio worker is neither stopped nor joined, and the application is not torn down
  // under it.
  std::fflush(nullptr);
  std::exit(status.value());
}

}  // namespace hoonk
