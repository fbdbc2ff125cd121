// The settings file's one writer: a thread of its own that writes the latest text it was given, so that no
// caller ever waits on the disk. Texts that arrive while a write is under way replace one another; only the
// last of them is written next, and everyone who handed in one of them hears the result of that write.
// GUI-free.
//
// Threads: write(), flush() and finish() from any thread; `done` callbacks run through `post` (the owner's
// thread). The destructor finishes.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"

namespace hoonk {

class SettingsWriter {
 public:
  // Puts text in the file; the real one is write_file_atomically.
  using WriteFile = std::function<Result<void>(const std::filesystem::path&, std::string_view)>;
  // Runs a task on the owner's thread, later.
  using Post = std::function<void(std::function<void()>)>;
  using Done = std::function<void(const Result<void>&)>;

  SettingsWriter(std::filesystem::path file, WriteFile write_file, Post post);
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Queues `text` in place of any text not yet being written; `done` hears the result of the write that puts
  // it (or a later text) in the file.
  void write(std::string text, Done done);

  // Returns once every text handed in so far is written (or failed). For the end of the run.
  void flush();
  // Flushes, then ends the thread, so that nothing of it runs once the program is on its way out. A text
  // handed in later is not written; its `done` hears so.
  void finish();

 private:
  void run(std::stop_token stop);

  const std::filesystem::path m_file;
  const WriteFile m_write_file;
  const Post m_post;

  std::mutex m_mutex;
  std::condition_variable_any m_wake;  // a text arrived, or a write ended
  std::optional<std::string> m_next;   // the latest text not yet being written
  std::vector<Done> m_waiting;         // those who handed in m_next or a text it replaced
  bool m_writing = false;
  bool m_finished = false;
  std::jthread m_thread;  // last: it starts once the fields above exist
};

}  // namespace hoonk
