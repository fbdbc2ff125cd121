/*
 * Passes the latest text from callers to one thread that writes it with m_mutex released, so
 * write() never waits for the disk. m_next, m_waiting and the two flags change only under m_mutex.
 * m_wake serves both directions: write() wakes run(), and run() wakes flush().
 */
#include "settings/settings_writer.h"

namespace hoonk {

SettingsWriter::SettingsWriter(std::filesystem::path file, WriteFile write_file, Post post)
    : m_file(std::move(file)),
      m_write_file(std::move(write_file)),
      m_post(std::move(post)),
      m_thread([this](std::stop_token stop) { run(stop); }) {}

SettingsWriter::~SettingsWriter() { finish(); }

void SettingsWriter::finish() {
  flush();
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_thread.request_stop();
  if (m_thread.joinable()) m_thread.join();
}

void SettingsWriter::write(std::string text, Done done) {
  {
    std::lock_guard lock(m_mutex);
    if (m_finished) {
      if (done) m_post([done = std::move(done)] { done(make_error("Hoonk is ending")); });
      return;
    }
    m_next = std::move(text);
    if (done) m_waiting.push_back(std::move(done));
  }
  m_wake.notify_all();
}

void SettingsWriter::flush() {
  std::unique_lock lock(m_mutex);
  m_wake.wait(lock, [this] { return !m_next && !m_writing; });
}

void SettingsWriter::run(std::stop_token stop) {
  for (;;) {
    std::string text;
    std::vector<Done> waiting;
    {
      std::unique_lock lock(m_mutex);
      // finish() flushes before it asks to stop, so nothing is pending once the stop is asked.
      if (!m_wake.wait(lock, stop, [this] { return m_next.has_value(); })) return;
      text = std::move(*m_next);
      m_next.reset();
      waiting.swap(m_waiting);
      // Set under the same lock that empties m_next, so flush() never sees both clear while a text
      // is still on its way to the file.
      m_writing = true;
    }
    Result<void> result = m_write_file(m_file, text);
    // Posted before m_writing clears, so the results are already with m_post when flush() returns.
    for (Done& done : waiting) m_post([done = std::move(done), result] { done(result); });
    {
      std::lock_guard lock(m_mutex);
      m_writing = false;
    }
    m_wake.notify_all();
  }
}

}  // namespace hoonk
