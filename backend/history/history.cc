#include "history/history.h"

#include <algorithm>

#include "history/local_day.h"

namespace hoonk {

History::History(HistoryWorker::OpenStore open, PostToMain post_to_main, bool keep, NowMs now, NowMs steady,
                 HistoryRetry retry)
    : m_post(std::move(post_to_main)),
      m_now(std::move(now)),
      m_steady(std::move(steady)),
      m_keep(keep),
      m_retry(retry),
      m_retry_wait(retry.first),
      m_worker(std::move(open)) {
  // The store opens first thing on the worker: its status is known once that is done.
  ask<bool>([](HistoryStore&) { return true; }, [](bool) {});
}

json History::status_json(const HistoryStatus& status, bool keep) {
  if (!keep) return {{"kept", false}, {"reason", "off"}};
  if (status.recording) return {{"kept", true}, {"reason", nullptr}};
  return {{"kept", false}, {"reason", not_kept_code(status.cause.value_or(NotKept::CannotOpen))}};
}

void History::to_main(std::function<void()> task) {
  m_post([alive = std::weak_ptr<const bool>(m_alive), task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void History::hear_status(const HistoryStatus& status) {
  m_store_status = status;
  tell_status();
}

void History::tell_status() {
  if (!m_store_status && m_keep) return;
  json now = status_json(m_store_status.value_or(HistoryStatus{}), m_keep);
  if (m_told == now) return;
  m_told = now;
  if (m_status_listener) m_status_listener(now);
}

void History::set_keep(bool keep) {
  if (keep == m_keep) return;
  // A stretch of presence running now is cut where the choice changed: kept up to here only if it was on.
  const std::optional<Since> present = m_present_since;
  if (present) set_present({});
  m_keep = keep;
  if (present) set_present({present->reason});
  tell_status();
}

void History::record(HistoryBatch batch) {
  if (!m_keep || batch.empty()) return;
  ask<bool>(
      [this, batch = std::move(batch)](HistoryStore& store) mutable {
        keep_for_retry(std::move(batch));
        return write_backlog(store);
      },
      [this](bool written) {
        if (written) tell_change();
      });
}

void History::keep_for_retry(HistoryBatch batch) {
  auto add = [most = m_retry.most](auto& kept, auto& more) {
    kept.insert(kept.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    if (kept.size() > most) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(most));
  };
  add(m_backlog.stretches, batch.stretches);
  add(m_backlog.nags, batch.nags);
  add(m_backlog.focus, batch.focus);
}

bool History::write_backlog(HistoryStore& store) {
  if (m_backlog.empty()) return false;
  // One transaction: all of it is written, once, or none of it.
  if (store.record(m_backlog).recording) {
    m_backlog = {};
    m_retry_wait = m_retry.first;
    return true;
  }
  if (m_retry_due) return false;
  m_retry_due = true;
  m_worker.post_after(m_retry_wait, [this](HistoryStore& store) {
    m_retry_due = false;
    const bool written = write_backlog(store);
    to_main([this, written, status = store.status()] {
      hear_status(status);
      if (written) tell_change();
    });
  });
  m_retry_wait = std::min(m_retry_wait * 2, m_retry.longest);
  return false;
}

void History::forget_backlog() { m_backlog = {}; }

namespace {

// The reason that says most of several at once, the one the user would name for that time: a lock over a
// call over an inhibitor over a full-screen window over Do Not Disturb. A kind this version does not know
// files the time without a reason.
std::string main_reason(const std::vector<std::string>& kinds) {
  constexpr std::string_view kRanked[] = {"locked", "call", "inhibitor", "fullscreen", "dnd"};
  for (std::string_view ranked : kRanked)
    if (std::find(kinds.begin(), kinds.end(), ranked) != kinds.end()) return std::string(ranked);
  return {};
}

}  // namespace

Stretch History::present_until_now(const Since& since) const {
  // The stretch lasts as long as the steady clock says: a wall clock set forward or back meanwhile changes
  // neither its length nor the day it is filed under.
  const std::int64_t length = std::max<std::int64_t>(0, m_steady() - since.steady_ms);
  return {StretchState::Present, since.wall_ms, since.wall_ms + length, since.utc_offset, since.reason};
}

void History::set_present(const std::vector<std::string>& kinds) {
  const bool present = !kinds.empty();
  const std::string reason = present ? main_reason(kinds) : std::string();
  if (present && m_present_since && m_present_since->reason == reason) return;
  if (m_present_since) {
    const Stretch stretch = present_until_now(*m_present_since);
    m_present_since.reset();
    if (stretch.end_ms > stretch.start_ms) {
      HistoryBatch batch;
      batch.stretches.push_back(stretch);
      record(std::move(batch));
    }
  }
  if (!present) return;
  const std::int64_t now = m_now();
  m_present_since = Since{now, system_utc_offset_minutes(now), m_steady(), reason};
  if (m_keep) tell_change();
}

std::vector<Stretch> History::open_present() const {
  if (!m_keep || !m_present_since) return {};
  return {present_until_now(*m_present_since)};
}

void History::finish() {
  set_present({});
  m_worker.finish();
}

}  // namespace hoonk
