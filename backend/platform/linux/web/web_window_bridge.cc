// The two roads between the page and the back end: the private scheme that serves the page's files, and the
// invoke bridge through which the page calls commands.
#include <cstdio>

#include "platform/linux/web/web_window.h"
#include "shell/origin.h"

namespace hoonk::linux {

namespace {

// Keeps what an asynchronous reply needs: the reply itself and the JavaScript context its value is made in.
// Without the context reference a late reply crashes.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
};

void send_reply(const PendingReply& pending, const Reply& reply) {
  if (!reply) {
    webkit_script_message_reply_return_error_message(pending.reply, reply.error().c_str());
    return;
  }
  // Paths from the file system need not be valid UTF-8: replace what is not rather than fail the reply.
  std::string text = reply.value().dump(-1, ' ', false, json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_from_json(pending.context, text.c_str());
  if (!value) {
    webkit_script_message_reply_return_error_message(pending.reply, "the reply could not be converted");
    return;
  }
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
}

}  // namespace

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  Responder responder([pending](Reply r) { send_reply(*pending, r); });

  // The handler cannot tell which frame posted the message; the navigation policy keeps every frame on the
  // app's origin, and the page itself must be the app's page.
  const char* uri = window->m_view ? webkit_web_view_get_uri(window->m_view) : nullptr;
  InvokeSource source{window->label(), window->label(),
                      uri && window->is_page_uri(uri) ? PageOrigin::Local : PageOrigin::Remote};
  std::string message;
  if (jsc_value_is_undefined(value)) {
    message = "null";
  } else {
    GCharPtr text(jsc_value_to_json(value, 0));
    message = text ? text.get() : "null";
  }
  window->m_host.on_invoke(*window, source, message, std::move(responder));
  return TRUE;
}

void WebWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_on_origin(uri, kAssetOrigin) || !window->m_content.assets) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string_view path = std::string_view(uri).substr(kAssetOrigin.size());
  auto asset = serve_asset(*window->m_content.assets, path);
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the page is missing from the build");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gsize size = asset->bytes.size();
  auto* bytes_owner = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(bytes_owner->data(), size,
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace hoonk::linux
