// Assembles an App: managed state by type, services by name in order, one setup step, window-event handlers and
// the command dispatcher. Main thread.
#pragma once

#include <memory>

#include "shell/app.h"

namespace hoonk {

class Builder {
 public:
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    if (!m_parts.state.manage(std::move(value))) m_error = "state of this type is already managed";
    return *this;
  }
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupStep step);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(CommandDispatcher dispatcher);
  // Data for the application's own code in the windows' page processes (PageContent::page_process_setup).
  Builder& page_process_setup(std::vector<std::uint8_t> bytes);
  // The windows' page language, a BCP 47 tag (PageContent::language).
  Builder& page_language(std::string tag);

  // Connects the platform and returns the application, or the first error met. Moves the parts out: build once.
  // The application takes `platform` only when it is built: after a failure it stays with the caller, so that
  // threads that reach the main loop through it can be ended before it goes.
  Result<std::unique_ptr<App>> build(Context context, std::unique_ptr<Platform>&& platform);

 private:
  App::Parts m_parts;
  std::string m_error;
};

}  // namespace hoonk
