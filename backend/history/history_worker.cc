/*
 * Runs tasks on one thread that opens the store itself and hands it to each of them. Callers add
 * to the queues under the mutex; the worker takes the whole ready queue at once and runs it
 * unlocked.
 */
#include "history/history_worker.h"

namespace hoonk {

HistoryWorker::HistoryWorker(OpenStore open)
    : m_thread([this, open = std::move(open)](std::stop_token stop) mutable { run(stop, std::move(open)); }) {
}

void HistoryWorker::post(Task task) {
  {
    std::lock_guard lock(m_mutex);
    // Tested under the same lock that sets it, so no task can slip in once finish() has set the
    // flag.
    if (m_finishing) return;
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void HistoryWorker::post_after(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_finishing) return;
    m_later.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  m_wake.notify_one();
}

void HistoryWorker::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_finishing = true;
  }
  if (m_thread.joinable()) {
    // The worker's waits take the stop token, so this wakes them without a notify.
    m_thread.request_stop();
    m_thread.join();
  }
}

void HistoryWorker::run(std::stop_token stop, OpenStore open) {
  std::unique_ptr<HistoryStore> store = open();
  for (;;) {
    std::deque<Task> tasks;
    {
      std::unique_lock lock(m_mutex);
      // A stop ends the wait; the queue is still drained before the thread ends, but not what waits for its
      // time.
      for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Due tasks join behind those already queued, earliest first.
        while (!m_later.empty() && m_later.begin()->first <= now && !stop.stop_requested()) {
          m_tasks.push_back(std::move(m_later.begin()->second));
          m_later.erase(m_later.begin());
        }
        if (!m_tasks.empty() || stop.stop_requested()) break;
        if (m_later.empty())
          m_wake.wait(lock, stop, [this] { return !m_tasks.empty(); });
        else
          m_wake.wait_until(lock, stop, m_later.begin()->first, [this] { return !m_tasks.empty(); });
      }
      // Swapping lets tasks run without the lock, so a task may itself call post().
      tasks.swap(m_tasks);
      if (tasks.empty()) return;
    }
    for (Task& task : tasks) task(*store);
  }
}

}  // namespace hoonk
