#include "history/history_worker.h"

namespace hoonk {

HistoryWorker::HistoryWorker(OpenStore open)
    : m_thread([this, open = std::move(open)](std::stop_token stop) mutable { run(stop, std::move(open)); }) {
}

void HistoryWorker::post(Task task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_finishing) return;
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void HistoryWorker::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_finishing = true;
  }
  if (m_thread.joinable()) {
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
      // A stop ends the wait; the queue is still drained before the thread ends.
      m_wake.wait(lock, stop, [this] { return !m_tasks.empty(); });
      tasks.swap(m_tasks);
      if (tasks.empty()) return;
    }
    for (Task& task : tasks) task(*store);
  }
}

}  // namespace hoonk
