/*
 * Registers the application's own services with the builder in one chain, then moves in the
 * shell's core ones, so that those come last.
 */
#include "app/services.h"

#include "shell/services/services.h"

namespace hoonk {

void add_services(Builder& builder) {
  builder.service(make_shell_service())
      .service(make_notification_service())
      .service(make_process_service())
      .service(make_autostart_service({"--minimized"}))
      .service(make_store_service())
      .service(make_dialog_service());
  for (auto& service : make_core_services()) builder.service(std::move(service));
}

}  // namespace hoonk
