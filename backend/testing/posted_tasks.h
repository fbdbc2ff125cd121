// Tasks handed to "the main thread" by a worker, kept until the test runs them: the stand-in of the main
// loop for code that answers through a post function. post() from any thread; run() and wait_for() from
// the test's thread, which plays the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace hoonk::testing {

class PostedTasks {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    m_posted.notify_all();
  }

  // The post function to hand to the code under test.
  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> task) { post(std::move(task)); };
  }

  // Runs the tasks posted so far; how many ran.
  int run() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_mutex);
      tasks.swap(m_tasks);
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
  }

  // Runs posted tasks as they come until `done` holds or `timeout` passes; returns done().
  template <class Done>
  bool run_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      {
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_until(lock, deadline, [this] { return !m_tasks.empty(); })) return done();
      }
      run();
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_tasks;
};

}  // namespace hoonk::testing
