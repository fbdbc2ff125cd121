// The seam between the GUI-free shell and the desktop it runs on. Exactly one platform folder (chosen by CMake)
// defines create_platform(); nothing else in the core knows which desktop it is on.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "shell/assets.h"
#include "shell/config.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace hoonk {

// What a platform window reports back to the core. Main thread.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual void on_window_event(Window& window, WindowEvent& event) = 0;
  virtual void on_invoke(Window& window, const InvokeSource& source, std::string_view message_json,
                         Responder responder) = 0;
};

// Where a window's page comes from.
struct PageContent {
  const AssetTable* assets = nullptr;         // the built-in assets, served on the app's private scheme
  std::optional<std::string> dev_server_url;  // development builds only
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Connects to the desktop. Main thread, once, before anything else.
  virtual Result<void> init() = 0;
  // Creates a window with its web view and starts loading its page. Main thread.
  virtual Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent& content,
                                                        WindowHost& host) = 0;
  // Runs the event loop until quit(); returns the exit status. Main thread.
  virtual int run_loop() = 0;
  // Asks the loop to end with `status`. Main thread.
  virtual void quit(int status) = 0;
  // Runs `task` on the main thread, soon. Callable from any thread.
  virtual void dispatch(std::function<void()> task) = 0;
};

std::unique_ptr<Platform> create_platform();

}  // namespace hoonk
