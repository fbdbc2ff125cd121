#include "settings/settings_store.h"

#include "base/quote.h"
#include "settings/settings_file.h"

namespace hoonk {

namespace {

std::string quoted(const std::filesystem::path& path) { return quoted_path(path.string()); }

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Files an interrupted write left beside `file`. Only one Hoonk runs per session, so none is being written.
void remove_leftovers(const std::filesystem::path& file) {
  std::error_code ec;
  const std::string prefix = temporary_file_prefix(file);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    if (entry.path().filename().string().starts_with(prefix)) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<Console> console)
    : m_file(std::move(file)), m_console(std::move(console)) {}

void SettingsStore::load() {
  std::lock_guard save_lock(m_save_mutex);
  read_file();
  notify(current());
}

void SettingsStore::read_file() {
  remove_leftovers(m_file);
  auto text = read_text_file(m_file);
  SettingsDocument document;
  std::optional<std::string> read_only;
  if (!text) {
    read_only = "it could not be read";
    m_console->err("Settings: " + text.error() + "; using the defaults and not saving changes");
  } else if (text.value()) {
    json parsed = json::parse(*text.value(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
      const char* why = parsed.is_discarded() ? "not JSON" : "not a JSON object";
      if (auto aside = move_aside(m_file)) {
        m_console->err("Settings file " + quoted(m_file) + " is damaged (" + why + "): moved it to " +
                       quoted(aside.value()) + "; using the defaults");
      } else {
        read_only = "the damaged file could not be moved aside";
        m_console->err("Settings file " + quoted(m_file) + " is damaged (" + why + ") and " + aside.error() +
                       "; using the defaults and not saving changes");
      }
    } else {
      ReadSettings read = read_settings(parsed);
      document = std::move(read.document);
      if (read.newer_version) {
        read_only = "it was written by a newer Hoonk";
        m_console->err("Settings file " + quoted(m_file) + " is version " +
                       std::to_string(*read.newer_version) + ", newer than this Hoonk (" +
                       std::to_string(kSettingsVersion) +
                       "): using what this version understands and leaving the file as it is");
      }
      if (!read.problems.empty())
        m_console->err("Settings file " + quoted(m_file) + ": " + joined(read.problems) +
                       "; the rest is kept");
    }
  }
  std::lock_guard lock(m_mutex);
  m_document = std::move(document);
  m_read_only = std::move(read_only);
}

Settings SettingsStore::current() const {
  std::lock_guard lock(m_mutex);
  return m_document.settings;
}

Result<Settings> SettingsStore::save(const json& page_settings) {
  if (!page_settings.is_object()) return make_error("the settings are not an object");
  ReadSettings read = read_settings(page_settings);
  if (!read.problems.empty()) return make_error("the settings are not usable: " + joined(read.problems));

  std::lock_guard save_lock(m_save_mutex);
  SettingsDocument document;
  std::optional<std::string> read_only;
  {
    std::lock_guard lock(m_mutex);
    // What the page does not know of an entry stays with the entry of the same id.
    for (ImportedSound& sound : read.document.settings.sounds)
      for (const ImportedSound& kept : m_document.settings.sounds)
        if (kept.id == sound.id) sound.extra = kept.extra;
    m_document.settings = read.document.settings;
    document = m_document;
    read_only = m_read_only;
  }
  notify(document.settings);

  if (read_only) return make_error("settings are not saved this run: " + *read_only);
  auto written = write_file_atomically(m_file, settings_to_file_json(document).dump(2) + "\n");
  if (!written) {
    say_write_failure(written.error());
    return make_error("settings are not saved: " + written.error());
  }
  std::lock_guard lock(m_mutex);
  m_write_failing = false;
  return document.settings;
}

void SettingsStore::say_write_failure(const std::string& reason) {
  {
    std::lock_guard lock(m_mutex);
    if (std::exchange(m_write_failing, true)) return;
  }
  m_console->err("Cannot save settings to " + quoted(m_file) + " (" + reason +
                 "); changes last until Hoonk ends");
}

void SettingsStore::on_change(Listener listener) {
  std::lock_guard save_lock(m_save_mutex);
  Settings now = current();
  listener(now);
  std::lock_guard lock(m_mutex);
  m_listeners.push_back(std::move(listener));
}

void SettingsStore::notify(const Settings& settings) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(m_mutex);
    listeners = m_listeners;
  }
  for (auto& listener : listeners) listener(settings);
}

}  // namespace hoonk
