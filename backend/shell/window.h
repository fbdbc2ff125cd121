// A window of the application, as the GUI-free core sees it. The rules live here; a platform only does the work
// behind the *_impl functions. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/desktop.h"

namespace hoonk {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Unfocused, Other };
  explicit WindowEvent(Kind k) : kind(k) {}
  Kind kind;

  // For a close request: keeps the window from being destroyed.
  void prevent_close() { m_close_prevented = true; }
  bool close_prevented() const { return m_close_prevented; }

 private:
  bool m_close_prevented = false;
};

// What the page may ask about a window, read in one go. Positions and sizes in physical pixels.
struct WindowFacts {
  PixelPoint inner_position;
  PixelSize inner_size;
  PixelPoint outer_position;
  PixelSize outer_size;
  double scale_factor = 1;
  bool always_on_top = false;
  bool closable = true;
  bool decorated = true;
  bool enabled = true;
  bool focused = false;
  bool fullscreen = false;
  bool maximizable = true;
  bool maximized = false;
  bool minimizable = true;
  bool minimized = false;
  bool resizable = true;
  bool visible = false;
  bool dark_theme = false;
  std::string title;
};

class Window {
 public:
  explicit Window(std::string label) : m_label(std::move(label)) {}
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return m_label; }

  Result<void> show() { return show_impl(); }
  Result<void> hide() { return hide_impl(); }
  Result<void> minimize() { return minimize_impl(); }
  Result<void> unminimize() { return unminimize_impl(); }
  Result<void> set_focus() { return set_focus_impl(); }
  Result<bool> is_visible() const { return is_visible_impl(); }
  Result<WindowFacts> facts() const { return facts_impl(); }
  // Asks the desktop to minimize the window and says, on the main thread, whether it did: done(true) once
  // the window is seen minimized, done(false) when it is not within `patience` (tiling compositors and
  // window managers that ignore the request). Showing, hiding or minimizing the window again first drops the
  // question: `done` is then never called.
  void minimize_then(std::chrono::milliseconds patience, std::function<void(bool minimized)> done) {
    minimize_then_impl(patience, std::move(done));
  }
  // Maximizes or restores the window; a window that cannot be resized stays as it is.
  Result<void> toggle_maximize() { return toggle_maximize_impl(); }

  // The back end's messages to the page, by name; the shell knows none of them. The page hears them through
  // listenToBackend(name, handler) (ui/src/lib/invoke.ts). Delivered only while the window shows the app's
  // own page, to its top frame; dropped, not queued, otherwise (no page yet, another origin, the page's
  // process gone). A message without a name is dropped.
  void send_to_page(std::string name, nlohmann::json payload) {
    if (name.empty()) return;
    send_to_page_impl(name, payload);
  }
  // The back end's messages to the page's process (not to its script), by name, for a platform that runs code
  // of ours there (PageContent::page_process_setup). A process started after a message, as after a crash,
  // hears the latest message of each name when it starts. A message without a name is dropped.
  void send_to_page_process(std::string name, std::vector<std::uint8_t> bytes) {
    if (name.empty()) return;
    send_to_page_process_impl(name, std::move(bytes));
  }

  // Shows, restores from minimized and focuses, each asked whatever became of the one before; failures are
  // discarded.
  void show_restore_focus() {
    (void)show();
    (void)unminimize();
    (void)set_focus();
  }

 protected:
  virtual Result<void> show_impl() = 0;
  virtual Result<void> hide_impl() = 0;
  virtual Result<void> minimize_impl() = 0;
  virtual Result<void> unminimize_impl() = 0;
  virtual Result<void> set_focus_impl() = 0;
  virtual Result<bool> is_visible_impl() const = 0;
  virtual Result<WindowFacts> facts_impl() const = 0;
  virtual Result<void> toggle_maximize_impl() = 0;
  virtual void minimize_then_impl(std::chrono::milliseconds patience, std::function<void(bool)> done) = 0;
  // A platform without a page, or without code of its own in the page's process, drops them.
  virtual void send_to_page_impl(const std::string& /*name*/, const nlohmann::json& /*payload*/) {}
  virtual void send_to_page_process_impl(const std::string& /*name*/, std::vector<std::uint8_t> /*bytes*/) {}

 private:
  std::string m_label;
};

}  // namespace hoonk
