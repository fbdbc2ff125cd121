/*
 * Keeps the run's settings in memory and a copy of them in the file. load() reads the file and
 * falls back to the defaults where it is missing or damaged; save() lays the page's values over
 * the current ones, tells the listeners of a change and hands the whole file to the writer, which
 * comes back through write(). m_save_mutex is taken first and puts loads, saves and new listeners
 * in one order; m_mutex guards the fields for short spells and is not held while a listener runs.
 */
#include "settings/settings_store.h"

#include "base/quote.h"
#include "settings/settings_file.h"

namespace hoonk {

namespace {

std::string quoted(const std::filesystem::path& path) { return quoted_path(path.string()); }

std::string joined(const std::vector<Refusal>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part.reason;
  return text;
}

// Walks a JSON text without building it, to stop at the first value nested deeper than `max_depth`: a
// document nested a hundred thousand levels deep parses, but copying it overflows the stack.
class DepthCheck final : public nlohmann::json_sax<json> {
 public:
  explicit DepthCheck(std::size_t max_depth) : m_max_depth(max_depth) {}
  bool too_deep() const { return m_too_deep; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool key(string_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_object() override { return leave(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;  // the real parse names the damage
  }

 private:
  // Counts the level being entered; returning false ends the whole parse. With a limit of 2, the
  // third bracket of [[[ makes 3 > 2 and stops there, so m_too_deep stays set.
  bool enter() {
    m_too_deep = ++m_depth > m_max_depth;
    return !m_too_deep;
  }
  bool leave() {
    --m_depth;
    return true;
  }
  const std::size_t m_max_depth;
  std::size_t m_depth = 0;
  bool m_too_deep = false;
};

// Damaged text counts as too deep only if it passes the limit before the damage; otherwise this is
// false and the real parse reports it.
bool nested_deeper_than(const std::string& text, std::size_t max_depth) {
  DepthCheck check(max_depth);
  (void)json::sax_parse(text, &check);
  return check.too_deep();
}

}  // namespace

// The writer is given the members, as the parameters are moved from by then. Members are built in
// the order the class declares them, so m_file and m_post must be declared before m_writer.
SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<Console> console, Post post,
                             WriteFile write_file)
    : m_file(std::move(file)),
      m_console(std::move(console)),
      m_post(std::move(post)),
      m_write_file(std::move(write_file)),
      m_writer(
          m_file,
          [this](const std::filesystem::path& file, std::string_view text) { return write(file, text); },
          m_post) {}

void SettingsStore::load() {
  std::lock_guard save_lock(m_save_mutex);
  read_file();
  notify(current());
}

void SettingsStore::read_file() {
  remove_abandoned_temporary_files(m_file);
  auto read = read_settings_text(m_file);
  SettingsDocument document;
  // Why this run must not write: set when the file could not be read or moved aside, or is of a
  // later version, since a save would replace what is there.
  std::optional<std::string> read_only;
  // Why what is there is set aside; nothing when it is usable.
  std::optional<std::string> damage;
  std::vector<Refusal> problems;
  // Stays null when there is no file: that is neither damage nor an object, so the defaults hold
  // and no problem is named.
  json parsed;
  if (!read) {
    read_only = "it could not be read";
    problems.push_back({"", "the settings file could not be read (" + read.error() + ")"});
    m_console->err("Settings: " + read.error() + "; using the defaults and not saving changes");
  } else if (read.value().unfit) {
    damage = *read.value().unfit;
  } else if (read.value().text) {
    const std::string& text = *read.value().text;
    if (nested_deeper_than(text, kMaxSettingsDepth)) {
      damage = "nested deeper than " + std::to_string(kMaxSettingsDepth) + " levels";
    } else {
      parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
      if (!parsed.is_object()) damage = parsed.is_discarded() ? "not JSON" : "not a JSON object";
    }
  }
  if (damage) {
    problems.push_back({"", "the settings file was damaged (" + *damage + "); the defaults are used"});
    if (auto aside = move_aside(m_file)) {
      m_console->err("Settings file " + quoted(m_file) + " is damaged (" + *damage + "): moved it to " +
                     quoted(aside.value()) + "; using the defaults");
    } else {
      read_only = "the damaged file could not be moved aside";
      m_console->err("Settings file " + quoted(m_file) + " is damaged (" + *damage + ") and " +
                     aside.error() + "; using the defaults and not saving changes");
    }
  } else if (parsed.is_object()) {
    ReadSettings read_back = read_settings(parsed);
    document = std::move(read_back.document);
    if (read_back.newer_version) {
      read_only = "it was written by a newer Hoonk";
      m_console->err("Settings file " + quoted(m_file) + " is version " +
                     std::to_string(*read_back.newer_version) + ", newer than this Hoonk (" +
                     std::to_string(kSettingsVersion) +
                     "): using what this version understands and leaving the file as it is");
    }
    if (!read_back.problems.empty())
      m_console->err("Settings file " + quoted(m_file) + ": " + joined(read_back.problems) +
                     "; the rest is kept");
    problems.insert(problems.end(), read_back.problems.begin(), read_back.problems.end());
  }
  // All three are replaced together, so a reader sees one load or the other, and a load that goes
  // well lifts the read-only state of an earlier one.
  std::lock_guard lock(m_mutex);
  m_document = std::move(document);
  m_read_only = std::move(read_only);
  m_load_problems = std::move(problems);
}

std::vector<Refusal> SettingsStore::load_problems() const {
  std::lock_guard lock(m_mutex);
  return m_load_problems;
}

Settings SettingsStore::current() const {
  std::lock_guard lock(m_mutex);
  return m_document.settings;
}

void SettingsStore::save(const json& page_settings, SaveDone done) {
  if (!done) done = [](const Result<Saved>&) {};
  // Answers given without a write go through m_post rather than calling done right here, where
  // m_save_mutex may be held.
  auto answer = [this, done](Result<Saved> result) {
    m_post([done, result = std::move(result)] { done(result); });
  };
  if (!page_settings.is_object()) return answer(make_error("the settings are not an object"));

  std::lock_guard save_lock(m_save_mutex);
  Saved saved;
  SettingsDocument document;
  std::optional<std::string> read_only;
  bool changed = false;
  {
    std::lock_guard lock(m_mutex);
    ReadSettings read = read_settings(page_settings, m_document.settings, Mending::Refuse);
    // What the page does not know of an entry stays with the entry of the same id.
    for (ImportedSound& sound : read.document.settings.sounds)
      for (const ImportedSound& kept : m_document.settings.sounds)
        if (kept.id == sound.id) sound.extra = kept.extra;
    changed = read.document.settings != m_document.settings;
    // Only the settings are replaced: m_document.unknown keeps the file's own unknown keys, and
    // unknown top-level ones from the page are not taken.
    m_document.settings = read.document.settings;
    document = m_document;
    read_only = m_read_only;
    saved = Saved{document.settings, std::move(read.refused)};
  }
  if (changed) notify(document.settings);

  // By now the run already uses the new values and the listeners know them; only the file is left
  // as it was.
  if (read_only) return answer(make_error("settings are not saved this run: " + *read_only));
  // Handed over even when nothing changed, so saving the same values again retries a write that
  // failed.
  m_writer.write(settings_to_file_json(document).dump(2) + "\n",
                 [done, saved = std::move(saved)](const Result<void>& written) {
                   if (!written) return done(make_error("settings are not saved: " + written.error()));
                   done(saved);
                 });
}

Result<void> SettingsStore::write(const std::filesystem::path& file, std::string_view text) {
  auto written = m_write_file(file, text);
  if (!written) {
    say_write_failure(written.error());
    return written;
  }
  std::lock_guard lock(m_mutex);
  m_write_failing = false;
  return written;
}

// Speaks once per row of failures: fail, fail, success, fail gives two lines, as write() clears
// the flag on success.
void SettingsStore::say_write_failure(const std::string& reason) {
  {
    std::lock_guard lock(m_mutex);
    if (std::exchange(m_write_failing, true)) return;
  }
  m_console->err("Cannot save settings to " + quoted(m_file) + " (" + reason +
                 "); changes last until Hoonk ends");
}

// Holding m_save_mutex from the first call to the joining keeps a save or load from slipping
// between them, which the new listener would miss.
void SettingsStore::on_change(Listener listener) {
  std::lock_guard save_lock(m_save_mutex);
  Settings now = current();
  listener(now);
  std::lock_guard lock(m_mutex);
  m_listeners.push_back(std::move(listener));
}

// Works on a copy of the list, so m_mutex is free while listeners run and they can call current().
void SettingsStore::notify(const Settings& settings) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(m_mutex);
    listeners = m_listeners;
  }
  for (auto& listener : listeners) listener(settings);
}

}  // namespace hoonk
