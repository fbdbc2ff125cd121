/*
 * Runs the application from start-up to exit and routes what its windows report. run() creates the
 * configured windows, then runs the setup step, then enters the platform's loop. The windows get
 * this object as their host, so page calls arrive at handle_invoke() and window events at
 * handle_window_event(). A service call needs a grant, one of the back end's own commands needs
 * the app's own page, and refusals go out through the responder.
 */
#include "shell/app.h"

namespace hoonk {

App::App(Parts parts) : m_parts(std::move(parts)) {}

// Tray icons and windows go before the platform that made them.
App::~App() {
  m_tray_icons.clear();
  m_windows.clear();
}

Result<int> App::run() {
  PageContent content{m_parts.context.assets, m_parts.context.config.dev_server_url,
                      m_parts.page_process_setup, m_parts.page_language};
  for (const WindowConfig& window_config : m_parts.context.config.windows) {
    auto window = m_parts.platform->create_window(window_config, content, *this);
    if (!window) return make_error("failed to create window `" + window_config.label + "`: " + window.error());
    m_windows.emplace(window_config.label, std::move(window).value());
  }
  // Comes after the windows exist, so a setup step can find them with get_window().
  if (m_parts.setup) {
    if (auto setup = m_parts.setup(*this); !setup) return make_error("setup failed: " + setup.error());
  }
  return m_parts.platform->run_loop();
}

Window* App::get_window(std::string_view label) {
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second.get();
}

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : m_windows) labels.push_back(label);
  return labels;
}

std::vector<std::string> App::service_names() const {
  std::vector<std::string> names;
  for (const auto& service : m_parts.services) names.emplace_back(service->name());
  return names;
}

TrayIcon* App::add_tray_icon(std::unique_ptr<TrayIcon> icon) {
  // The vector holds pointers, so the returned address stays valid when later icons make it grow.
  m_tray_icons.push_back(std::move(icon));
  return m_tray_icons.back().get();
}

TrayIcon* App::get_tray_icon(std::string_view id) {
  for (auto& icon : m_tray_icons)
    if (icon->id() == id) return icon.get();
  return nullptr;
}

Service* App::find_service(std::string_view name) {
  for (auto& service : m_parts.services)
    if (service->name() == name) return service.get();
  return nullptr;
}

void App::handle_invoke(Window& window, const InvokeSource& source, std::string_view message_json,
                        Responder responder) {
  auto request = parse_invoke_message(message_json);
  if (!request) return responder.reject(request.error());
  const std::string& cmd = request.value().cmd;
  CallContext context{*this, window, source};

  if (cmd.starts_with(kServicePrefix)) {
    // "plugin:" + service + "|" + operation, checked against the grant before any service sees it.
    if (!m_parts.context.grant || !m_parts.context.grant->allows(cmd, source))
      return responder.reject(command_not_allowed(cmd));
    std::string_view rest = std::string_view(cmd).substr(kServicePrefix.size());
    auto bar = rest.find('|');
    // For "plugin:dialog|open", rest is "dialog|open", bar is 6 and the operation is "open".
    // Without a bar no service is looked up, so bar + 1 below is never reached with npos.
    Service* service = bar == std::string_view::npos ? nullptr : find_service(rest.substr(0, bar));
    if (!service) return responder.reject(command_not_found(cmd));
    // The operation is a view into request, which ends with this function; a service that answers
    // later needs its own copy.
    return service->call(rest.substr(bar + 1), request.value().args, context, std::move(responder));
  }

  // The back end's own commands come only from the app's own page.
  if (source.origin != PageOrigin::Local) return responder.reject(command_not_allowed(cmd));
  // The dispatcher gets the responder by reference, so after false it is still here to reject
  // with.
  if (!m_parts.dispatcher || !m_parts.dispatcher(context, request.value(), responder))
    responder.reject(command_not_found(cmd));
}

void App::handle_window_event(Window& window, WindowEvent& event) {
  for (auto& handler : m_parts.window_handlers) handler(window, event);
}

}  // namespace hoonk
