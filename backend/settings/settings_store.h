// The settings of the run and their file, <config folder>/hoonk/settings.json. The store reads the file once
// at start, hands the settings to whoever asks, and has every change written by a writer thread of its own.
// A damaged file, or something at its place that is not a plain file of a sane size, is moved aside and the
// defaults are used; values that are only partly bad fall back one by one; a file that cannot be written (or
// comes from a later version, which this one must not overwrite) leaves the app running with the settings in
// memory. Each of those says so in one line on standard error. GUI-free.
//
// Threads: load(), save(), on_change(), flush() and finish() from the owner's thread (the main thread) or any other,
// one at a time; current() from any thread. Answers to save() arrive through `post`.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/result.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_writer.h"

namespace hoonk {

// The deepest nesting a settings file may have; the real one has three levels.
inline constexpr std::size_t kMaxSettingsDepth = 64;

class SettingsStore {
 public:
  using Listener = std::function<void(const Settings&)>;
  using Post = SettingsWriter::Post;
  using WriteFile = SettingsWriter::WriteFile;

  // What a save kept: the run's settings after it, and the values of it that were refused.
  struct Saved {
    Settings settings;
    std::vector<Refusal> refused;
  };
  using SaveDone = std::function<void(const Result<Saved>&)>;

  // `post` runs the answers of save() on the owner's thread; `write_file` is how the writer thread puts a
  // text in the file.
  SettingsStore(std::filesystem::path file, std::shared_ptr<Console> console, Post post,
                WriteFile write_file = write_file_atomically);

  // Reads the file; without one the defaults hold. Also removes what an interrupted write left behind.
  void load();

  Settings current() const;
  // What the last load could not take from the file, for the user to hear of: each value refused or mended,
  // with its key, and a file that was damaged or could not be read (with an empty key).
  std::vector<Refusal> load_problems() const;
  const std::filesystem::path& file() const { return m_file; }

  // Takes the settings as the page sends them: every usable value is kept (a value that is absent or refused
  // keeps what the run had) and the run goes on with them at once (listeners hear of them before this
  // returns). The file is written behind the caller's back; `done` runs through `post` with what was kept,
  // once the write that holds this save has ended, or with an error that says why the settings are not kept
  // on disk. Keys of the file this version does not know stay.
  void save(const json& page_settings, SaveDone done);

  // Returns once every save so far has reached the disk (or failed). Before the process ends.
  void flush() { m_writer.flush(); }
  // Flushes and ends the writer's thread: on the way out, before the loop its answers go to is gone. A save
  // after it changes the run's settings and is not written (its answer says so).
  void finish() { m_writer.finish(); }

  // Calls `listener` at once with the current settings and then after every load and every save, on the
  // thread that loads or saves. A listener must not call save().
  void on_change(Listener listener);

 private:
  void notify(const Settings& settings);
  void read_file();
  Result<void> write(const std::filesystem::path& file, std::string_view text);
  void say_write_failure(const std::string& reason);

  const std::filesystem::path m_file;
  const std::shared_ptr<Console> m_console;
  const Post m_post;
  const WriteFile m_write_file;

  std::mutex m_save_mutex;     // one load or save at a time, from reading to handing the text to the writer
  mutable std::mutex m_mutex;  // the fields below
  SettingsDocument m_document;
  // Why the file must not be written this run (a later version's, or one that could not be read).
  std::optional<std::string> m_read_only;
  std::vector<Refusal> m_load_problems;
  bool m_write_failing = false;  // the last write failed and was said; said again after one succeeds
  std::vector<Listener> m_listeners;

  SettingsWriter m_writer;  // last: its thread ends before the fields it reaches go
};

}  // namespace hoonk
