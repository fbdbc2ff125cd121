// The settings of the run and their file, <config folder>/hoonk/settings.json. The store reads the file once
// at start, hands the settings to whoever asks, and writes every change at once. A damaged file is moved
// aside and the defaults are used; values that are only partly bad fall back one by one; a file that cannot
// be written (or comes from a later version, which this one must not overwrite) leaves the app running with
// the settings in memory. Each of those says so in one line on standard error. GUI-free; any thread.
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

namespace hoonk {

class SettingsStore {
 public:
  using Listener = std::function<void(const Settings&)>;

  SettingsStore(std::filesystem::path file, std::shared_ptr<Console> console);

  // Reads the file; without one the defaults hold. Also removes what an interrupted write left behind.
  void load();

  Settings current() const;
  const std::filesystem::path& file() const { return m_file; }

  // Takes the settings as the page sends them and writes them. Settings that are not usable are refused and
  // nothing changes; settings that could not be written are still the run's settings (listeners hear of
  // them) and the error says why they are not kept. Keys of the file this version does not know stay. Two
  // saves never interleave: the second waits for the first to reach the disk.
  Result<Settings> save(const json& page_settings);

  // Calls `listener` at once with the current settings and then after every load and every save, on the
  // thread that loads or saves. A listener must not call save().
  void on_change(Listener listener);

 private:
  void notify(const Settings& settings);
  void read_file();
  void say_write_failure(const std::string& reason);

  const std::filesystem::path m_file;
  const std::shared_ptr<Console> m_console;

  std::mutex m_save_mutex;     // one load or save at a time, from reading to the listeners
  mutable std::mutex m_mutex;  // the fields below
  SettingsDocument m_document;
  // Why the file must not be written this run (a later version's, or one that could not be read).
  std::optional<std::string> m_read_only;
  bool m_write_failing = false;  // the last write failed and was said; said again after one succeeds
  std::vector<Listener> m_listeners;
};

}  // namespace hoonk
