// Helpers for tests of a real WebWindow: a host that ignores the window, a loop runner, and a script's
// answer as text. GTK main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "shell/platform.h"

namespace hoonk::linux::testing {

class QuietHost final : public WindowHost {
 public:
  void on_window_event(Window&, WindowEvent&) override {}
  void on_invoke(Window&, const InvokeSource&, std::string_view, Responder) override {}
};

// Runs the GTK loop until `done` holds or the deadline passes; false on the deadline.
inline bool run_until(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

// Runs the GTK loop for `duration`.
inline void run_for(std::chrono::milliseconds duration) {
  run_until([] { return false; }, duration);
}

// The page's answer to `script` in the view's top frame, as text; "error: ..." when it throws; empty when it
// does not answer within the deadline.
inline std::string eval(WebKitWebView* view, const std::string& script) {
  struct Call {
    bool done = false;
    std::string text;
  } call;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer p) {
        auto* call = static_cast<Call*>(p);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          gchar* text = jsc_value_to_string(value);
          call->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          call->text = std::string("error: ") + error->message;
          g_error_free(error);
        }
        call->done = true;
      },
      &call);
  run_until([&] { return call.done; });
  return call.text;
}

// Waits for the view's current load to finish; false on the deadline.
inline bool wait_for_load(WebKitWebView* view) {
  bool loaded = false;
  gulong id =
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                       }),
                       &loaded);
  bool done = run_until([&] { return loaded; });
  g_signal_handler_disconnect(view, id);
  return done;
}

}  // namespace hoonk::linux::testing
