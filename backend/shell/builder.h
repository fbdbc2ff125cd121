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
  // Asked before the invoke handler.
  Builder& deferred_invoke_handler(DeferredCommandDispatcher dispatcher);
  // Names the idle source behind get_idle_time, for the windows' pages (PageContent::idle_source).
  Builder& page_idle_source(std::string name);

  // Connects the platform and returns the application, or the first error met. Moves the parts out: build once.
  Result<std::unique_ptr<App>> build(Context context, std::unique_ptr<Platform> platform);

 private:
  App::Parts m_parts;
  std::string m_error;
};

}  // namespace hoonk
