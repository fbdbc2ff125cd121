// A window of the application, as the GUI-free core sees it. The rules live here; a platform only does the work
// behind the *_impl functions. Main thread only.
#pragma once

#include <string>

#include "base/result.h"
#include "commands/presence.h"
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
  // Maximizes or restores the window; a window that cannot be resized stays as it is.
  Result<void> toggle_maximize() { return toggle_maximize_impl(); }

  // Hands the presence state the back end applies to get_idle_time (commands/presence.h) to the page's
  // process, for a platform that answers that call there. Call it on every change.
  void publish_presence(const PresenceState& state) { publish_presence_impl(state); }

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
  // A page that always asks the back end needs nothing.
  virtual void publish_presence_impl(const PresenceState&) {}

 private:
  std::string m_label;
};

}  // namespace hoonk
