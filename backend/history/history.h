// The history as the rest of the back end sees it, on the main thread: the user's "Keep a history" choice,
// and work handed to the worker with its answer brought back to the main thread. Also records the stretches
// when the user counts as present without input (full screen, an inhibitor), which the back end itself sees,
// timed on a clock that only goes forward, and follows whether the history is being kept, to tell the page
// when that changes.
//
// Threads: the GTK main thread only, except where a comment says otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_worker.h"

namespace hoonk {

// How the back end's own entries that could not be written are tried again: as the page's are, after a wait
// that doubles from `first` up to `longest`, at once when a write works again, and at most `most` of them
// kept (the oldest go first).
struct HistoryRetry {
  std::chrono::milliseconds first{30'000};
  std::chrono::milliseconds longest{15 * 60'000};
  std::size_t most = 5000;
};

class History {
 public:
  // Runs a task on the main thread, soon. Callable from any thread.
  using PostToMain = std::function<void(std::function<void()>)>;
  using NowMs = std::function<std::int64_t()>;
  // Whether the history is being kept, as the page hears it: {kept, reason} with reason null or a code
  // ("off", "disk-full", "read-only", "locked", "cannot-open", "newer-version", "damaged").
  using StatusListener = std::function<void(const json& status)>;

  // `now` is the wall clock, which labels instants; `steady` only goes forward and times the stretches.
  History(HistoryWorker::OpenStore open, PostToMain post_to_main, bool keep,
          NowMs now = &HistoryStore::system_now_ms, NowMs steady = &HistoryStore::steady_now_ms,
          HistoryRetry retry = {});

  bool keep() const { return m_keep; }
  // Turning it off stops recording from now on; nothing kept is deleted.
  void set_keep(bool keep);
  std::int64_t now_ms() const { return m_now(); }

  // The page's form of a status, with "off" when the user turned the history off.
  static json status_json(const HistoryStatus& status, bool keep);
  // Called with every change of the status, once the worker has first opened the store.
  void on_status_change(StatusListener listener) { m_status_listener = std::move(listener); }

  // Runs `work` on the worker and calls `done` with its result on the main thread.
  template <class T>
  void ask(std::function<T(HistoryStore&)> work, std::function<void(T)> done) {
    m_worker.post([this, work = std::move(work), done = std::move(done)](HistoryStore& store) mutable {
      auto result = std::make_shared<T>(work(store));
      // A write of the page's that worked means the back end's own entries can go too.
      if (store.status().recording) write_backlog(store);
      to_main([this, done = std::move(done), result, status = store.status()] {
        hear_status(status);
        done(std::move(*result));
      });
    });
  }

  // Writes the back end's own `batch` unless the user turned the history off; a change of the status is heard
  // as with ask(). A batch that cannot be written is kept and tried again (HistoryRetry).
  void record(HistoryBatch batch);

  // The history was cleared: what the back end still held for another try goes too. Worker thread only.
  void forget_backlog();

  // Why the user counts as present without input now (and the rule that says so is on), as the `kind`s of
  // the presence report ("call", "locked", ...); empty when not present. The stretch is filed under the
  // reason that says most (a lock over a call over an inhibitor over a full-screen window over Do Not
  // Disturb); when that reason changes, one stretch ends and the next begins.
  void set_present(const std::vector<std::string>& kinds);
  // The stretch of presence under way, up to now; empty when there is none. Written once it ends.
  std::vector<Stretch> open_present() const;

  // Called after every write that changed what the history holds, and when a stretch of presence begins:
  // the history view reads again then, rather than on a timer.
  void on_change(std::function<void()> listener) { m_change_listener = std::move(listener); }
  // Tells the change listener; for writes made through ask().
  void tell_change() const {
    if (m_change_listener) m_change_listener();
  }

  // The page's last report before the process ends (record_history with `last`) has arrived. The way out
  // waits a moment for it, since the page reports at most once a minute otherwise.
  void hear_last_report() { m_heard_last_report = true; }
  bool heard_last_report() const { return m_heard_last_report; }

  // Ends an open stretch of presence at now, writes what is queued and ends the worker. Called once, on the
  // way out (Quit, SIGTERM, SIGINT, the session ending).
  void finish();

 private:
  // Where a stretch of presence began: the wall clock's instant and its offset, and the steady clock.
  struct Since {
    std::int64_t wall_ms;
    int utc_offset;
    std::int64_t steady_ms;
    std::string reason;
  };
  // The present stretch from `since` up to the steady clock's now.
  Stretch present_until_now(const Since& since) const;
  void hear_status(const HistoryStatus& status);
  void tell_status();
  // Posts `task` to the main thread, where it runs only if this History still exists then: an answer may
  // still wait in the main loop's queue when its History has gone.
  void to_main(std::function<void()> task);
  // Worker thread: adds `batch` to what waits to be written, and writes all of it, or tries again later.
  void keep_for_retry(HistoryBatch batch);
  // Whether it wrote anything now.
  bool write_backlog(HistoryStore& store);

  PostToMain m_post;
  // Expires when this History goes (on the main thread, where what it posted runs).
  const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
  NowMs m_now;
  NowMs m_steady;
  bool m_keep;
  std::optional<Since> m_present_since;
  std::optional<HistoryStatus> m_store_status;  // as last heard from the worker
  std::optional<json> m_told;                   // the last status the listener heard
  StatusListener m_status_listener;
  std::function<void()> m_change_listener;
  bool m_heard_last_report = false;
  const HistoryRetry m_retry;
  // The worker thread's alone: the back end's entries not written yet, the wait before the next try, and
  // whether a try is waiting for its time.
  HistoryBatch m_backlog;
  std::chrono::milliseconds m_retry_wait;
  bool m_retry_due = false;
  HistoryWorker m_worker;  // last: its thread may run tasks that use m_post
};

}  // namespace hoonk
