#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

namespace hoonk {

namespace {

constexpr const char* kVersion = "version";
constexpr const char* kSounds = "sounds";
const std::set<std::string> kKnownEntryKeys = {"id", "name", "file"};

// The largest whole number a page's number holds exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// A whole number within what the page can hold exactly; 180.0 counts, 2.5 and "180" do not.
std::optional<std::int64_t> whole_number(const json& value) {
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxSafeInteger))
      return std::nullopt;
    if (std::abs(static_cast<double>(n)) > kMaxSafeInteger) return std::nullopt;
    return n;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > kMaxSafeInteger) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::string file_name_of(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  return name.empty() ? "Custom Sound" : name;
}

// An id not yet taken, made from the one the entry had.
std::string free_id(const std::string& base, const std::set<std::string>& taken) {
  for (int n = 2;; ++n) {
    std::string id = base + "-" + std::to_string(n);
    if (!taken.contains(id)) return id;
  }
}

// Why a value is not taken (a text naming the key), or nothing when it was read into the settings.
using Problem = std::optional<std::string>;

// How a value is read: a file's or the page's, and when.
struct Reading {
  Mending mending;
  std::int64_t now_ms;
};

// One kept value: its key in the file and in the page's settings, how it is read and how it is written.
// Reading leaves the settings untouched when the value is not usable; `notes` collects what was mended.
struct Field {
  std::string key;
  std::function<Problem(const json& value, Settings& into, const Reading& reading, std::vector<std::string>& notes)>
      read;
  std::function<json(const Settings& from)> write;
};

Field boolean_field(std::string key, bool Settings::*member) {
  return {key,
          [key, member](const json& value, Settings& into, const Reading&, std::vector<std::string>&) -> Problem {
            if (!value.is_boolean()) return key + " is not true or false";
            into.*member = value.get<bool>();
            return std::nullopt;
          },
          [member](const Settings& from) { return json(from.*member); }};
}

// A whole number from `min` to `max`; `what` says what it counts ("seconds").
Field whole_number_field(std::string key, std::int64_t Settings::*member, std::string what,
                         std::int64_t min = -static_cast<std::int64_t>(kMaxSafeInteger),
                         std::int64_t max = static_cast<std::int64_t>(kMaxSafeInteger)) {
  return {key,
          [=](const json& value, Settings& into, const Reading&, std::vector<std::string>&) -> Problem {
            auto n = whole_number(value);
            const bool whole =
                value.is_number_integer() ||
                (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>());
            if (!n && !whole) return key + " is not a whole number of " + what;
            if (!n || *n < min || *n > max)
              return key + " is not from " + std::to_string(min) + " to " + std::to_string(max);
            into.*member = *n;
            return std::nullopt;
          },
          [member](const Settings& from) { return json(from.*member); }};
}

// A text that may not be empty; `what` names it ("a sound id").
Field text_field(std::string key, std::string Settings::*member, std::string what) {
  return {key,
          [=](const json& value, Settings& into, const Reading&, std::vector<std::string>&) -> Problem {
            if (!value.is_string() || value.get<std::string>().empty()) return key + " is not " + what;
            into.*member = value.get<std::string>();
            return std::nullopt;
          },
          [member](const Settings& from) { return json(from.*member); }};
}

// The imported sounds. In a file a bad entry is mended or dropped and the others kept; from the page a bad
// entry refuses the list, so that no sound the user imported goes without the user seeing why.
Problem read_sounds(const json& list, Settings& into, const Reading& reading, std::vector<std::string>& notes) {
  if (!list.is_array()) return std::string(kSounds) + " is not a list";
  const bool mend = reading.mending == Mending::Mend;
  std::vector<std::string> found;
  std::vector<ImportedSound> sounds;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    const std::string where = std::string(kSounds) + "[" + std::to_string(i) + "]";
    const std::string dropped = mend ? " and was dropped" : "";
    if (!entry.is_object()) {
      found.push_back(where + " is not an object" + dropped);
      continue;
    }
    auto file = entry.find("file");
    if (file == entry.end() || !file->is_string() || file->get<std::string>().empty()) {
      found.push_back(where + " has no file" + dropped);
      continue;
    }
    ImportedSound sound;
    sound.file = file->get<std::string>();
    auto name = entry.find("name");
    if (name != entry.end() && name->is_string() && !name->get<std::string>().empty()) {
      sound.name = name->get<std::string>();
    } else {
      sound.name = file_name_of(sound.file);
      if (name != entry.end())
        found.push_back(where + ".name is not a text" + (mend ? "; the file's name is used" : ""));
    }
    auto id = entry.find("id");
    std::string wanted = id != entry.end() && id->is_string() ? id->get<std::string>() : "";
    if (wanted.empty()) {
      sound.id = taken.contains("imported") ? free_id("imported", taken) : "imported";
      found.push_back(where + ".id is missing" + (mend ? "; it is now \"" + sound.id + "\"" : ""));
    } else if (taken.contains(wanted)) {
      sound.id = free_id(wanted, taken);
      found.push_back(where + ".id \"" + wanted + "\" is taken" +
                      (mend ? "; it is now \"" + sound.id + "\"" : ""));
    } else {
      sound.id = wanted;
    }
    taken.insert(sound.id);
    for (const auto& [key, value] : entry.items())
      if (!kKnownEntryKeys.contains(key)) sound.extra[key] = value;
    sounds.push_back(std::move(sound));
  }
  if (!mend && !found.empty()) return found.front();
  notes.insert(notes.end(), found.begin(), found.end());
  into.sounds = std::move(sounds);
  return std::nullopt;
}

json write_sounds(const Settings& from) {
  json sounds = json::array();
  for (const ImportedSound& sound : from.sounds)
    sounds.push_back({{"id", sound.id}, {"name", sound.name}, {"file", sound.file}});
  return sounds;
}

// The end of a timed pause: Unix milliseconds, or null for none. One that has passed is a pause that is over.
Problem read_paused_until(const json& value, Settings& into, const Reading& reading, std::vector<std::string>&) {
  if (value.is_null()) {
    into.paused_until.reset();
    return std::nullopt;
  }
  auto until = whole_number(value);
  if (!until || *until < 0) return std::string("pausedUntil is not a time in milliseconds or null");
  const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPause).count();
  if (*until > reading.now_ms + longest) return std::string("pausedUntil is more than 366 days ahead");
  if (*until <= reading.now_ms)
    into.paused_until.reset();
  else
    into.paused_until = *until;
  return std::nullopt;
}

json write_paused_until(const Settings& from) {
  return from.paused_until ? json(*from.paused_until) : json(nullptr);
}

// Applications never to count. In a file a bad entry is dropped and the others kept; from the page a bad entry
// refuses the list. The same id twice is kept once.
Problem read_ignored_apps(const json& list, Settings& into, const Reading& reading, std::vector<std::string>& notes) {
  constexpr const char* key = "ignoredApps";
  const Mending mending = reading.mending;
  if (!list.is_array()) return std::string(key) + " is not a list";
  std::vector<IgnoredApp> apps;
  std::vector<std::string> found;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    auto id = entry.is_object() ? entry.find("id") : entry.end();
    if (!entry.is_object() || id == entry.end() || !id->is_string() || id->get<std::string>().empty()) {
      found.push_back(where + " has no id" + (mending == Mending::Mend ? " and was dropped" : ""));
      continue;
    }
    if (!taken.insert(id->get<std::string>()).second) continue;
    auto name = entry.find("name");
    const bool named = name != entry.end() && name->is_string() && !name->get<std::string>().empty();
    apps.push_back({id->get<std::string>(), named ? name->get<std::string>() : id->get<std::string>()});
  }
  if (mending != Mending::Mend && !found.empty()) return found.front();
  notes.insert(notes.end(), found.begin(), found.end());
  into.ignored_apps = std::move(apps);
  return std::nullopt;
}

json write_ignored_apps(const Settings& from) {
  json apps = json::array();
  for (const IgnoredApp& app : from.ignored_apps) apps.push_back({{"id", app.id}, {"name", app.name}});
  return apps;
}

Problem read_repeat_limit(const json& value, Settings& into, const Reading&, std::vector<std::string>&) {
  auto n = whole_number(value);
  if (!n || (*n != 0 && *n != 3 && *n != 5 && *n != 10)) return std::string("repeatLimit is not 0, 3, 5 or 10");
  into.repeat_limit = *n;
  return std::nullopt;
}

// "HH:MM" on a 24-hour clock.
bool is_clock_time(const json& value) {
  if (!value.is_string()) return false;
  const std::string text = value.get<std::string>();
  if (text.size() != 5 || text[2] != ':') return false;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return false;
  return std::stoi(text.substr(0, 2)) < 24 && std::stoi(text.substr(3, 2)) < 60;
}

std::optional<json> read_range(const json& range) {
  auto start = range.is_object() ? range.find("start") : range.end();
  auto end = range.is_object() ? range.find("end") : range.end();
  // Start equal to end is a whole day from the start, as every range whose end is not after its start runs on.
  if (!range.is_object() || start == range.end() || end == range.end() || !is_clock_time(*start) ||
      !is_clock_time(*end))
    return std::nullopt;
  return json{{"start", *start}, {"end", *end}};
}

// In a file an unusable range is left out, a day that is no list has none and a day keeps its first
// kMaxRangesADay ranges, each named in `notes`; from the page any of those refuses the whole value, so that the
// page never runs with working hours that the next start would not read back.
Problem read_working_hours(const json& value, Settings& into, const Reading& reading,
                           std::vector<std::string>& notes) {
  constexpr const char* key = "workingHours";
  if (value.is_null()) {
    into.working_hours = nullptr;
    return std::nullopt;
  }
  auto enabled = value.is_object() ? value.find("enabled") : value.end();
  auto days = value.is_object() ? value.find("days") : value.end();
  if (!value.is_object() || enabled == value.end() || !enabled->is_boolean() || days == value.end() ||
      !days->is_array() || days->size() != 7)
    return std::string(key) + " is not {enabled, days: seven lists of ranges}";
  const bool mend = reading.mending == Mending::Mend;
  std::vector<std::string> found;
  json kept = {{"enabled", enabled->get<bool>()}, {"days", json::array()}};
  for (std::size_t d = 0; d < days->size(); ++d) {
    const json& day = (*days)[d];
    const std::string where = std::string(key) + ".days[" + std::to_string(d) + "]";
    json ranges = json::array();
    if (!day.is_array()) {
      found.push_back(where + " is not a list of ranges" + (mend ? "; it has none" : ""));
    } else {
      for (std::size_t r = 0; r < day.size(); ++r) {
        auto range = read_range(day[r]);
        if (!range) {
          found.push_back(where + "[" + std::to_string(r) + "] is not {start, end} as HH:MM" +
                          (mend ? " and was dropped" : ""));
        } else if (ranges.size() == kMaxRangesADay) {
          found.push_back(where + " has more than " + std::to_string(kMaxRangesADay) + " ranges" +
                          (mend ? "; the first ones are kept" : ""));
          break;
        } else {
          ranges.push_back(std::move(*range));
        }
      }
    }
    kept["days"].push_back(std::move(ranges));
  }
  if (!mend && !found.empty()) return found.front();
  notes.insert(notes.end(), found.begin(), found.end());
  into.working_hours = std::move(kept);
  return std::nullopt;
}

// Every value that is kept, in the order the file lists them. A new value is one line here and a member of
// Settings.
const std::vector<Field>& fields() {
  static const std::vector<Field> table = {
      // Zero or less would never sound the alarm while the panel says it watches.
      whole_number_field("idleThreshold", &Settings::idle_threshold, "seconds", kMinThresholdSeconds,
                         kMaxThresholdSeconds),
      boolean_field("isRepeatEnabled", &Settings::repeat),
      text_field("activeSoundId", &Settings::active_sound_id, "a sound id"),
      Field{kSounds, read_sounds, write_sounds},
      boolean_field("quietWhileFullScreen", &Settings::quiet_while_full_screen),
      boolean_field("quietWhileLocked", &Settings::quiet_while_locked),
      whole_number_field("volume", &Settings::volume, "percent", 0, kMaxVolume),
      boolean_field("gentleStart", &Settings::gentle_start),
      Field{"pausedUntil", read_paused_until, write_paused_until},
      boolean_field("keepHistory", &Settings::keep_history),
      boolean_field("notifyWithAlarm", &Settings::notify_with_alarm),
      boolean_field("quietDuringCalls", &Settings::quiet_during_calls),
      boolean_field("quietWhileDoNotDisturb", &Settings::quiet_while_do_not_disturb),
      Field{"ignoredApps", read_ignored_apps, write_ignored_apps},
      Field{"repeatLimit", read_repeat_limit, [](const Settings& from) { return json(from.repeat_limit); }},
      Field{"workingHours", read_working_hours, [](const Settings& from) { return from.working_hours; }},
  };
  return table;
}

bool is_known_key(const std::string& key) {
  if (key == kVersion) return true;
  for (const Field& field : fields())
    if (field.key == key) return true;
  return false;
}

bool is_built_in_sound(const std::string& id) {
  for (std::string_view built_in : kBuiltInSoundIds)
    if (built_in == id) return true;
  return false;
}

bool is_known_sound(const Settings& settings, const std::string& id) {
  if (is_built_in_sound(id)) return true;
  for (const ImportedSound& sound : settings.sounds)
    if (sound.id == id) return true;
  return false;
}

}  // namespace

ReadSettings read_settings(const json& document, const Settings& base, Mending mending,
                           std::chrono::system_clock::time_point now) {
  const Reading reading{
      mending, std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()};
  ReadSettings read;
  read.document.settings = base;
  if (auto it = document.find(kVersion); it != document.end()) {
    auto version = whole_number(*it);
    if (!version || *version < 1)
      read.problems.push_back({kVersion, std::string(kVersion) + " is not a version number"});
    else if (*version > kSettingsVersion)
      read.newer_version = *version;
  }
  for (const Field& field : fields()) {
    auto it = document.find(field.key);
    if (it == document.end()) continue;
    std::vector<std::string> notes;
    Problem problem = field.read(*it, read.document.settings, reading, notes);
    for (std::string& note : notes) read.problems.push_back({field.key, std::move(note)});
    if (problem) {
      read.problems.push_back({field.key, *problem});
      read.refused.push_back(Refusal{field.key, *problem});
    }
  }
  // The active sound is one of the gallery's, or the alarm would play a sound the user never chose.
  Settings& settings = read.document.settings;
  if (!is_known_sound(settings, settings.active_sound_id)) {
    const std::string problem =
        "activeSoundId \"" + settings.active_sound_id + "\" is no sound of the gallery";
    settings.active_sound_id =
        is_known_sound(settings, base.active_sound_id) ? base.active_sound_id : "default";
    read.problems.push_back({"activeSoundId", problem});
    if (std::none_of(read.refused.begin(), read.refused.end(),
                     [](const Refusal& r) { return r.key == "activeSoundId"; }))
      read.refused.push_back({"activeSoundId", problem});
  }
  for (const auto& [key, value] : document.items())
    if (!is_known_key(key)) read.document.unknown[key] = value;
  return read;
}

json settings_to_page_json(const Settings& settings) {
  json page = json::object();
  for (const Field& field : fields()) page[field.key] = field.write(settings);
  return page;
}

json settings_to_file_json(const SettingsDocument& document) {
  json file = document.unknown.is_object() ? document.unknown : json::object();
  json values = settings_to_page_json(document.settings);
  for (std::size_t i = 0; i < document.settings.sounds.size(); ++i) {
    const json& extra = document.settings.sounds[i].extra;
    if (!extra.is_object()) continue;
    for (const auto& [key, value] : extra.items())
      if (!kKnownEntryKeys.contains(key)) values[kSounds][i][key] = value;
  }
  file[kVersion] = kSettingsVersion;
  for (auto& [key, value] : values.items()) file[key] = value;
  return file;
}

}  // namespace hoonk
