// The thread that owns the history database: every read and write runs there, in the order queued, so the
// GTK main loop never waits on the disk. The store is opened on the worker, first thing.
//
// Threads: post() from any thread; finish() and the destructor from the thread that made the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "history/history_store.h"

namespace hoonk {

class HistoryWorker {
 public:
  using Task = std::function<void(HistoryStore&)>;
  using OpenStore = std::function<std::unique_ptr<HistoryStore>()>;

  explicit HistoryWorker(OpenStore open);
  ~HistoryWorker() { finish(); }
  HistoryWorker(const HistoryWorker&) = delete;
  HistoryWorker& operator=(const HistoryWorker&) = delete;

  // Queues `task`; dropped once finish() has begun.
  void post(Task task);
  // Queues `task` to run once `delay` has passed (on a clock that only goes forward). A task still waiting
  // for its time when finish() comes is dropped.
  void post_after(std::chrono::milliseconds delay, Task task);
  // Runs everything queued so far, then ends the thread: what the program does on its way out.
  void finish();

 private:
  void run(std::stop_token stop, OpenStore open);

  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::deque<Task> m_tasks;
  std::multimap<std::chrono::steady_clock::time_point, Task> m_later;  // by the time each is due
  bool m_finishing = false;
  std::jthread m_thread;  // last: it starts once the fields above exist
};

}  // namespace hoonk
