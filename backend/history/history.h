// The history as the rest of the back end sees it, on the main thread: the user's "Keep a history" choice,
// and work handed to the worker with its answer brought back to the main thread. Also records the stretches
// when the user counts as present without input (full screen, an inhibitor), which the back end itself sees.
//
// Threads: the GTK main thread only, except where a comment says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "history/history_worker.h"

namespace hoonk {

class History {
 public:
  // Runs a task on the main thread, soon. Callable from any thread.
  using PostToMain = std::function<void(std::function<void()>)>;
  using NowMs = std::function<std::int64_t()>;

  History(HistoryWorker::OpenStore open, PostToMain post_to_main, bool keep,
          NowMs now = &HistoryStore::system_now_ms);

  bool keep() const { return m_keep; }
  // Turning it off stops recording from now on; nothing kept is deleted.
  void set_keep(bool keep);

  // Runs `work` on the worker and calls `done` with its result on the main thread.
  template <class T>
  void ask(std::function<T(HistoryStore&)> work, std::function<void(T)> done) {
    m_worker.post(
        [work = std::move(work), done = std::move(done), post = m_post](HistoryStore& store) mutable {
          auto result = std::make_shared<T>(work(store));
          post([done = std::move(done), result] { done(std::move(*result)); });
        });
  }

  // Writes `batch` unless the user turned the history off; the status as the worker found it is not
  // reported.
  void record(HistoryBatch batch);

  // Whether the user counts as present without input now (and the rule that says so is on).
  void set_present(bool present);

  // The page's last report before the process ends (record_history with `last`) has arrived. The way out
  // waits a moment for it, since the page reports at most once a minute otherwise.
  void hear_last_report() { m_heard_last_report = true; }
  bool heard_last_report() const { return m_heard_last_report; }

  // Ends an open stretch of presence at now, writes what is queued and ends the worker. Called once, on the
  // way out (Quit, SIGTERM, SIGINT, the session ending).
  void finish();

 private:
  PostToMain m_post;
  NowMs m_now;
  bool m_keep;
  std::optional<std::int64_t> m_present_since;
  bool m_heard_last_report = false;
  HistoryWorker m_worker;  // last: its thread may run tasks that use m_post
};

}  // namespace hoonk
