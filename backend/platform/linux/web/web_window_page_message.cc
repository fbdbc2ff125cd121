// The back end's named messages to the page (Window::send_to_page): run deliver_to_page.js in the app's own
// page, which raises them to the listeners of ui/src/lib/invoke.ts.

#include "platform/linux/web/embedded_scripts.h"
#include "platform/linux/web/web_window.h"

namespace hoonk::linux {

void WebWindow::send_to_page_impl(const std::string& name, const nlohmann::json& payload) {
  // Only the app's own page, in its top frame and main world, hears the back end: the view's page now, and
  // the page the script finds itself in (deliver_to_page.js checks again there).
  if (!m_view || m_page_lost) return;
  const char* uri = webkit_web_view_get_uri(m_view);
  if (!uri || !is_page_uri(uri)) return;
  if (!g_utf8_validate(name.c_str(), -1, nullptr)) return;
  // Strings from the file system need not be valid UTF-8: replace what is not rather than drop the message.
  const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "origin", "s", m_page_origin.c_str());
  g_variant_dict_insert(&arguments, "name", "s", name.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
  // Nothing waits for the result: a page without listeners, or gone meanwhile, drops the message.
  webkit_web_view_call_async_javascript_function(m_view, kDeliverToPageScript, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace hoonk::linux
