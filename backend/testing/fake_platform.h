// A platform with no desktop: windows are FakeWindows, the loop returns at once with the status asked for, and
// dispatched tasks run when the test says so.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "shell/platform.h"
#include "testing/fake_window.h"

namespace hoonk::testing {

class FakePlatform final : public Platform {
 public:
  struct Log {
    std::vector<std::string> created;  // window labels in creation order
    int quit_status = -1;
    WindowHost* host = nullptr;
    std::vector<FakeWindow*> windows;
  };
  explicit FakePlatform(Log& log) : m_log(log) {}

  Result<void> init() override { return {}; }
  Result<std::unique_ptr<Window>> create_window(const WindowConfig& config, const PageContent&,
                                                WindowHost& host) override {
    m_log.created.push_back(config.label);
    m_log.host = &host;
    auto window = std::make_unique<FakeWindow>(config.label);
    window->visible = config.visible;
    m_log.windows.push_back(window.get());
    return std::unique_ptr<Window>(std::move(window));
  }
  int run_loop() override { return m_log.quit_status < 0 ? 0 : m_log.quit_status; }
  void quit(int status) override { m_log.quit_status = status; }
  void dispatch(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  void run_dispatched() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_mutex);
      tasks.swap(m_tasks);
    }
    for (auto& t : tasks) t();
  }

 private:
  Log& m_log;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
};

}  // namespace hoonk::testing
