// The desktop on Linux: GTK 3 for windows and the event loop, WebKitGTK for the page. Main thread, except
// dispatch().
#pragma once

#include "shell/platform.h"

namespace hoonk::linux {

class GtkPlatform final : public Platform {
 public:
  Result<void> init() override;
  Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent& content,
                                                WindowHost& host) override;
  int run_loop() override;
  void quit(int status) override;
  void dispatch(std::function<void()> task) override;

 private:
  int m_status = 0;
  bool m_quit_requested = false;
};

}  // namespace hoonk::linux
