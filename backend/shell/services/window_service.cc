// "window" and "webview": what the page may ask about windows, their web views and the screens. The only
// operation that changes anything is the maximize toggle.
#include <optional>

#include "shell/app.h"
#include "shell/services/operation_table.h"
#include "shell/services/services.h"

namespace hoonk {

namespace {

// These overloads fix the key names the page sees. A braced list of key and value pairs becomes a
// JSON object.
json to_json(PixelPoint p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(PixelSize s) { return {{"width", s.width}, {"height", s.height}}; }
json to_json(const MonitorInfo& m) {
  return {{"name", m.name},
          {"position", to_json(m.position)},
          {"size", to_json(m.size)},
          {"workArea", {{"position", to_json(m.work_area_position)}, {"size", to_json(m.work_area_size)}}},
          {"scaleFactor", m.scale_factor}};
}

// The left and top edges belong to the screen, the right and bottom ones do not. With one screen
// covering 0 to 1000 and the next starting at 1000, x = 1000 is therefore only in the second.
bool contains(const MonitorInfo& m, double x, double y) {
  return x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
         y < m.position.y + m.size.height;
}

// The window the call is about: the one named by `label`, or the calling window.
Result<Window*> target_window(const json& args, CallContext& c, const std::string& cmd) {
  auto label = optional_string_arg(args, "label", cmd);
  if (!label) return forward_error(label);
  // Without a label the answer is the calling window. The pointer is borrowed, so callers use it
  // within the call and do not keep or delete it.
  if (!label.value()) return &c.window;
  // A page may name another window than its own; a label that no window has is an error, not a
  // fall back to the caller.
  Window* window = c.app.get_window(*label.value());
  if (!window) return make_error("there is no window `" + *label.value() + "`");
  return window;
}

using FactReader = json (*)(const WindowFacts&);

class WindowService final : public OperationTable {
 public:
  // The handlers added here capture `this`, so the service must stay at its address while they can
  // be called. The factory at the end keeps it behind a unique_ptr for that.
  WindowService() : OperationTable("window") {
    add_facts();
    add_window_operations();
    add_monitor_queries();
  }

 private:
  // Each fact is read from one facts() snapshot of the window the call names.
  void add_facts() {
    fact("inner_position", [](const WindowFacts& f) { return to_json(f.inner_position); });
    fact("inner_size", [](const WindowFacts& f) { return to_json(f.inner_size); });
    fact("outer_position", [](const WindowFacts& f) { return to_json(f.outer_position); });
    fact("outer_size", [](const WindowFacts& f) { return to_json(f.outer_size); });
    fact("scale_factor", [](const WindowFacts& f) { return json(f.scale_factor); });
    fact("is_always_on_top", [](const WindowFacts& f) { return json(f.always_on_top); });
    fact("is_closable", [](const WindowFacts& f) { return json(f.closable); });
    fact("is_decorated", [](const WindowFacts& f) { return json(f.decorated); });
    fact("is_enabled", [](const WindowFacts& f) { return json(f.enabled); });
    fact("is_focused", [](const WindowFacts& f) { return json(f.focused); });
    fact("is_fullscreen", [](const WindowFacts& f) { return json(f.fullscreen); });
    fact("is_maximizable", [](const WindowFacts& f) { return json(f.maximizable); });
    fact("is_maximized", [](const WindowFacts& f) { return json(f.maximized); });
    fact("is_minimizable", [](const WindowFacts& f) { return json(f.minimizable); });
    fact("is_minimized", [](const WindowFacts& f) { return json(f.minimized); });
    fact("is_resizable", [](const WindowFacts& f) { return json(f.resizable); });
    fact("is_visible", [](const WindowFacts& f) { return json(f.visible); });
    fact("title", [](const WindowFacts& f) { return json(f.title); });
    fact("theme", [](const WindowFacts& f) { return json(f.dark_theme ? "dark" : "light"); });
  }

  void add_window_operations() {
    on("get_all_windows", [](const json&, CallContext& c, Responder r) { r.resolve(c.app.window_labels()); });
    // Null means the request was carried out without an error, not that the state changed: a
    // window that cannot be resized stays as it is and still gets this reply.
    on("internal_toggle_maximize", [this](const json& args, CallContext& c, Responder r) {
      auto window = target_window(args, c, command("internal_toggle_maximize"));
      if (!window) return r.reject(window.error());
      auto toggled = window.value()->toggle_maximize();
      if (!toggled) return r.reject(toggled.error());
      r.resolve(nullptr);
    });
  }

  void add_monitor_queries() {
    on("available_monitors", [](const json&, CallContext& c, Responder r) {
      auto monitors = c.app.platform().monitors();
      if (!monitors) return r.reject(monitors.error());
      // Starts as an explicit array, because a default json is null and the page would get null
      // instead of an empty list when there are no screens.
      json list = json::array();
      for (const auto& m : monitors.value()) list.push_back(to_json(m));
      r.resolve(std::move(list));
    });
    on("primary_monitor", [](const json&, CallContext& c, Responder r) {
      auto monitors = c.app.platform().monitors();
      if (!monitors) return r.reject(monitors.error());
      for (const auto& m : monitors.value())
        if (m.primary) return r.resolve(to_json(m));
      // Reached when no screen is marked as primary: the first one stands in for it, and null is
      // returned only if the list is empty.
      r.resolve(monitors.value().empty() ? json(nullptr) : to_json(monitors.value().front()));
    });
    on("current_monitor", [this](const json& args, CallContext& c, Responder r) {
      auto window = target_window(args, c, command("current_monitor"));
      if (!window) return r.reject(window.error());
      auto facts = window.value()->facts();
      if (!facts) return r.reject(facts.error());
      auto monitors = c.app.platform().monitors();
      if (!monitors) return r.reject(monitors.error());
      const auto& f = facts.value();
      // The middle of the whole window, frame included, decides which screen it is on, so a window
      // across two screens gets exactly one answer. Dividing by 2.0 keeps the half pixel of an odd
      // size.
      double cx = f.outer_position.x + f.outer_size.width / 2.0;
      double cy = f.outer_position.y + f.outer_size.height / 2.0;
      for (const auto& m : monitors.value())
        if (contains(m, cx, cy)) return r.resolve(to_json(m));
      // The middle can lie outside all screens, for example when the window has been dragged
      // mostly off the edge.
      r.resolve(nullptr);
    });
    on("monitor_from_point", [this](const json& args, CallContext& c, Responder r) {
      auto x = args.find("x");
      auto y = args.find("y");
      // Both coordinates are checked before the platform is asked, `x` first, so if both are wrong
      // the error names `x`. Whole numbers and fractions are accepted.
      if (x == args.end() || !x->is_number())
        return r.reject(invalid_argument(command("monitor_from_point"), "x", "expected a number"));
      if (y == args.end() || !y->is_number())
        return r.reject(invalid_argument(command("monitor_from_point"), "y", "expected a number"));
      auto monitors = c.app.platform().monitors();
      if (!monitors) return r.reject(monitors.error());
      // Where screens overlap, as when one mirrors another, the first in the platform's order
      // wins.
      for (const auto& m : monitors.value())
        if (contains(m, x->get<double>(), y->get<double>())) return r.resolve(to_json(m));
      r.resolve(nullptr);
    });
    on("cursor_position", [](const json&, CallContext& c, Responder r) {
      auto position = c.app.platform().cursor_position();
      if (!position) return r.reject(position.error());
      r.resolve(to_json(position.value()));
    });
  }

  // Registers one query that finds the window, takes its snapshot and lets `read` pick the value.
  // A new fact thus needs only a line in add_facts(), and errors for the label and the snapshot
  // are handled alike for all of them.
  void fact(std::string operation, FactReader read) {
    // `operation` is copied into the handler because the parameter is gone by the time the page
    // calls.
    on(operation, [this, operation, read](const json& args, CallContext& c, Responder r) {
      auto window = target_window(args, c, command(operation));
      if (!window) return r.reject(window.error());
      auto facts = window.value()->facts();
      if (!facts) return r.reject(facts.error());
      r.resolve(read(facts.value()));
    });
  }
};

// Every window holds exactly one web view, under the window's label, filling the window's content.
class WebviewService final : public OperationTable {
 public:
  WebviewService() : OperationTable("webview") {
    on("get_all_webviews", [](const json&, CallContext& c, Responder r) {
      json list = json::array();
      // One entry per window, with the same label in both fields, since a web view shares its
      // window's label.
      for (const auto& label : c.app.window_labels())
        list.push_back({{"label", label}, {"windowLabel", label}});
      r.resolve(std::move(list));
    });
    on("webview_position", [this](const json& args, CallContext& c, Responder r) {
      // The answer is a constant, but the window is still looked up so that an unknown label gives
      // an error here as in the other queries.
      auto window = target_window(args, c, command("webview_position"));
      if (!window) return r.reject(window.error());
      r.resolve(to_json(PixelPoint{0, 0}));
    });
    on("webview_size", [this](const json& args, CallContext& c, Responder r) {
      auto window = target_window(args, c, command("webview_size"));
      if (!window) return r.reject(window.error());
      auto facts = window.value()->facts();
      if (!facts) return r.reject(facts.error());
      // The inner size leaves out the frame, which is the area the web view fills.
      r.resolve(to_json(facts.value().inner_size));
    });
    unsupported(
        {"internal_toggle_devtools"},
        "the developer tools are turned off in release builds (a development build opens them from the "
        "page's context menu)");
  }
};

}  // namespace

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }
std::unique_ptr<Service> make_webview_service() { return std::make_unique<WebviewService>(); }

}  // namespace hoonk
