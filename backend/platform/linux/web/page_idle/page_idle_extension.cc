// A WebKitGTK web process extension that answers the page's get_idle_time inside the web process.
//
// The page asks for the idle time once a second for as long as the app runs, mostly closed to the tray. A
// call over the invoke bridge crosses to the app's process and back each time, which wakes both processes
// and costs several times what the page's own timer does. When the app reads the idle time from the X
// server, this extension reads it the same way (the same X11IdleSource and the same presence rule) and
// offers it to the app's page as the function `hoonkIdleSeconds()`, so that call never leaves the process,
// and `hoonkHeldInputIdle()` beside it (get_idle_time's `heldInputIdle`, -1 for null). For any other idle
// source, or when the X server cannot be reached from here (a sandbox without the display's socket), nothing
// is offered and the page keeps using the bridge.
//
// Threads: WebKit calls everything here on the web process's main thread.

#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "commands/idle_seconds.h"
#include "commands/page_idle_platform.h"
#include "commands/presence.h"
#include "platform/linux/idle/x11_idle_source.h"
#include "platform/linux/web/page_idle/page_idle_protocol.h"
#include "platform/linux/web/page_process.h"
#include "shell/origin.h"

namespace hoonk::linux {
namespace {

constexpr char kFunctionName[] = "hoonkIdleSeconds";
// The input idle time behind the last reading while presence held it at 0 (whole seconds), -1 otherwise:
// get_idle_time's `heldInputIdle`, without a second query of the X server.
constexpr char kHeldFunctionName[] = "hoonkHeldInputIdle";

class PageIdle {
 public:
  PageIdle(std::string page_origin, PresenceState presence, std::unique_ptr<X11IdleSource> source)
      : m_page_origin(std::move(page_origin)), m_presence(presence), m_source(std::move(source)) {}

  // Whole seconds as get_idle_time replies them; a failed query reads 0, as there.
  double idle_seconds() {
    m_held_input = -1;
    auto raw = m_source->idle_time();
    if (!raw) return 0;
    auto idle = apply_presence(raw.value(), m_presence, std::chrono::steady_clock::now());
    if (auto held = held_input_idle(raw.value(), m_presence))
      m_held_input = static_cast<double>(whole_idle_seconds(*held));
    return static_cast<double>(whole_idle_seconds(idle));
  }

  double held_input_idle_seconds() const { return m_held_input; }

  void set_presence(const PresenceState& presence) { m_presence = presence; }

  // Only a page of the app's origin gets the fast path, as only it may use the bridge.
  bool serves(const char* uri) const { return uri && is_on_origin(uri, m_page_origin); }

 private:
  std::string m_page_origin;
  PresenceState m_presence;
  std::unique_ptr<X11IdleSource> m_source;
  double m_held_input = -1;
};

// JavaScriptCore's C API rather than the GObject one: the call comes once a second for as long as the app
// runs, and the C API answers it without wrapping the result in a GObject.
JSValueRef on_idle_seconds(JSContextRef context, JSObjectRef function, JSObjectRef, size_t, const JSValueRef[],
                           JSValueRef*) {
  return JSValueMakeNumber(context, static_cast<PageIdle*>(JSObjectGetPrivate(function))->idle_seconds());
}

JSValueRef on_held_input_idle(JSContextRef context, JSObjectRef function, JSObjectRef, size_t,
                              const JSValueRef[], JSValueRef*) {
  return JSValueMakeNumber(context,
                           static_cast<PageIdle*>(JSObjectGetPrivate(function))->held_input_idle_seconds());
}

JSClassRef function_class(const char* name, JSObjectCallAsFunctionCallback call) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = name;
  definition.callAsFunction = call;
  return JSClassCreate(&definition);
}

JSClassRef idle_function_class() {
  static JSClassRef idle = function_class(kFunctionName, &on_idle_seconds);
  return idle;
}

JSClassRef held_function_class() {
  static JSClassRef held = function_class(kHeldFunctionName, &on_held_input_idle);
  return held;
}

void define_function(JSGlobalContextRef context, const char* name, JSClassRef function_class,
                     PageIdle* self) {
  JSObjectRef function = JSObjectMake(context, function_class, self);
  JSStringRef js_name = JSStringCreateWithUTF8CString(name);
  // Read-only and hidden from enumeration, like the bridge's own objects.
  JSObjectSetProperty(context, JSContextGetGlobalObject(context), js_name, function,
                      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum, nullptr);
  JSStringRelease(js_name);
}

// The function goes into the main world of the app's top-level page only: not into frames, not into
// isolated worlds, not into a page of another origin.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer self) {
  auto* page_idle = static_cast<PageIdle*>(self);
  if (world != webkit_script_world_get_default() || !webkit_frame_is_main_frame(frame)) return;
  if (!page_idle->serves(webkit_frame_get_uri(frame))) return;

  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  define_function(context, kFunctionName, idle_function_class(), page_idle);
  define_function(context, kHeldFunctionName, held_function_class(), page_idle);
}

gboolean on_user_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPagePresenceMessage) != 0) return FALSE;
  auto bytes = bytes_from_variant(webkit_user_message_get_parameters(message));
  if (auto presence = bytes ? presence_from_bytes(*bytes) : std::nullopt)
    static_cast<PageIdle*>(self)->set_presence(*presence);
  else
    std::fprintf(stderr, "Page idle time: ignored a presence message of the wrong shape\n");
  return TRUE;
}

}  // namespace
}  // namespace hoonk::linux

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  using namespace hoonk;
  using namespace hoonk::linux;
  auto init = init_from_variant(const_cast<GVariant*>(user_data));
  auto setup = init ? setup_from_bytes(init->setup) : std::nullopt;
  if (!setup) {
    std::fprintf(stderr, "Page idle time: no set-up from the app; the page asks the app for the idle time\n");
    return;
  }
  if (setup->idle_source != X11IdleSource::kName) return;
  auto source = X11IdleSource::create(setup->x11_display);
  if (!source) {
    std::fprintf(stderr, "Page idle time: %s; the page asks the app for the idle time\n",
                 source.error().c_str());
    return;
  }
  // The presence state as last sent, for a web process started after that (after a crash).
  PresenceState presence;
  if (auto latest = init->latest.find(kPagePresenceMessage); latest != init->latest.end())
    presence = presence_from_bytes(latest->second).value_or(presence);
  // Lives as long as the web process: the function and the handlers below point at it.
  auto* page_idle = new PageIdle(std::move(init->page_origin), presence, std::move(source).value());
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), page_idle);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_user_message), page_idle);
}
