/*
 * Gathers the application's parts through chained setters, which have no way to fail on the spot:
 * a duplicate is noted in `m_error` and surfaces when build() is called. That function makes its
 * checks first, then moves the collected parts into the App.
 */
#include "shell/builder.h"

namespace hoonk {

Builder& Builder::service(std::unique_ptr<Service> service) {
  // A duplicate is still appended; the noted error is what keeps build() from using it.
  for (auto& existing : m_parts.services)
    if (existing->name() == service->name()) m_error = "service `" + std::string(service->name()) + "` twice";
  m_parts.services.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  m_parts.setup = std::move(step);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  m_parts.window_handlers.push_back(std::move(handler));
  return *this;
}

Builder& Builder::invoke_handler(CommandDispatcher dispatcher) {
  m_parts.dispatcher = std::move(dispatcher);
  return *this;
}

Builder& Builder::page_process_setup(std::vector<std::uint8_t> bytes) {
  m_parts.page_process_setup = std::move(bytes);
  return *this;
}

Builder& Builder::page_language(std::string tag) {
  m_parts.page_language = std::move(tag);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(Context context, std::unique_ptr<Platform>&& platform) {
  if (!m_error.empty()) return make_error(m_error);
  if (!platform) return make_error("no platform");
  if (!context.assets && !context.config.dev_server_url) return make_error("no page to load");
  if (auto init = platform->init(context.config); !init) return forward_error(init);
  // Every check has passed, so only now is the caller's `platform` emptied.
  m_parts.context = std::move(context);
  m_parts.platform = std::move(platform);
  return std::make_unique<App>(std::move(m_parts));
}

}  // namespace hoonk
