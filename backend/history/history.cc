#include "history/history.h"

#include "history/local_day.h"

namespace hoonk {

History::History(HistoryWorker::OpenStore open, PostToMain post_to_main, bool keep, NowMs now)
    : m_post(std::move(post_to_main)), m_now(std::move(now)), m_keep(keep), m_worker(std::move(open)) {}

void History::set_keep(bool keep) {
  if (keep == m_keep) return;
  // A stretch of presence running now is cut where the choice changed: kept up to here only if it was on.
  const bool present = m_present_since.has_value();
  if (present) set_present(false);
  m_keep = keep;
  if (present) set_present(true);
}

void History::record(HistoryBatch batch) {
  if (!m_keep || batch.empty()) return;
  m_worker.post([batch = std::move(batch)](HistoryStore& store) { (void)store.record(batch); });
}

void History::set_present(bool present) {
  if (present == m_present_since.has_value()) return;
  const std::int64_t now = m_now();
  if (present) {
    m_present_since = now;
    return;
  }
  const std::int64_t start = *m_present_since;
  m_present_since.reset();
  HistoryBatch batch;
  batch.stretches.push_back(
      {StretchState::Present, start, std::max(start, now), system_utc_offset_minutes(start)});
  record(std::move(batch));
}

void History::finish() {
  set_present(false);
  m_worker.finish();
}

}  // namespace hoonk
