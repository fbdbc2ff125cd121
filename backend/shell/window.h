// A window of the application, as the GUI-free core sees it. The rules live here; a platform only does the work
// behind the *_impl functions. Main thread only.
#pragma once

#include <string>

#include "base/result.h"

namespace hoonk {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Unfocused, Resized, Moved, Other };
  explicit WindowEvent(Kind k) : kind(k) {}
  Kind kind;

  // For a close request: keeps the window from being destroyed.
  void prevent_close() { m_close_prevented = true; }
  bool close_prevented() const { return m_close_prevented; }

 private:
  bool m_close_prevented = false;
};

struct LogicalSize {
  int width = 0;
  int height = 0;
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
  Result<void> unminimize() { return unminimize_impl(); }
  Result<void> set_focus() { return set_focus_impl(); }
  Result<bool> is_visible() const { return is_visible_impl(); }
  Result<bool> is_minimized() const { return is_minimized_impl(); }
  Result<bool> is_focused() const { return is_focused_impl(); }
  Result<bool> is_resizable() const { return is_resizable_impl(); }
  Result<std::string> title() const { return title_impl(); }
  Result<LogicalSize> inner_size() const { return inner_size_impl(); }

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
  virtual Result<void> unminimize_impl() = 0;
  virtual Result<void> set_focus_impl() = 0;
  virtual Result<bool> is_visible_impl() const = 0;
  virtual Result<bool> is_minimized_impl() const = 0;
  virtual Result<bool> is_focused_impl() const = 0;
  virtual Result<bool> is_resizable_impl() const = 0;
  virtual Result<std::string> title_impl() const = 0;
  virtual Result<LogicalSize> inner_size_impl() const = 0;

 private:
  std::string m_label;
};

}  // namespace hoonk
