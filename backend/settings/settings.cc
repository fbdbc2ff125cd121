#include "settings/settings.h"

#include <cmath>
#include <filesystem>
#include <set>

namespace hoonk {

namespace {

constexpr const char* kVersion = "version";
constexpr const char* kThreshold = "idleThreshold";
constexpr const char* kRepeat = "isRepeatEnabled";
constexpr const char* kActiveSound = "activeSoundId";
constexpr const char* kSounds = "sounds";
constexpr const char* kQuietWhileFullScreen = "quietWhileFullScreen";
constexpr const char* kKeepHistory = "keepHistory";
const std::set<std::string> kKnownKeys = {kVersion, kThreshold, kRepeat, kActiveSound, kSounds, kQuietWhileFullScreen,
                                          kKeepHistory};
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

void read_sounds(const json& list, ReadSettings& read) {
  auto& problems = read.problems;
  if (!list.is_array()) {
    problems.push_back(std::string(kSounds) + " is not a list");
    return;
  }
  std::set<std::string> taken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    const std::string where = std::string(kSounds) + "[" + std::to_string(i) + "]";
    if (!entry.is_object()) {
      problems.push_back(where + " is not an object and was dropped");
      continue;
    }
    auto file = entry.find("file");
    if (file == entry.end() || !file->is_string() || file->get<std::string>().empty()) {
      problems.push_back(where + " has no file and was dropped");
      continue;
    }
    ImportedSound sound;
    sound.file = file->get<std::string>();
    auto name = entry.find("name");
    if (name != entry.end() && name->is_string() && !name->get<std::string>().empty()) {
      sound.name = name->get<std::string>();
    } else {
      sound.name = file_name_of(sound.file);
      if (name != entry.end()) problems.push_back(where + ".name is not a text; the file's name is used");
    }
    auto id = entry.find("id");
    std::string wanted = id != entry.end() && id->is_string() ? id->get<std::string>() : "";
    if (wanted.empty()) {
      sound.id = taken.contains("imported") ? free_id("imported", taken) : "imported";
      problems.push_back(where + ".id is missing; it is now \"" + sound.id + "\"");
    } else if (taken.contains(wanted)) {
      sound.id = free_id(wanted, taken);
      problems.push_back(where + ".id \"" + wanted + "\" is taken; it is now \"" + sound.id + "\"");
    } else {
      sound.id = wanted;
    }
    taken.insert(sound.id);
    for (const auto& [key, value] : entry.items())
      if (!kKnownEntryKeys.contains(key)) sound.extra[key] = value;
    read.document.settings.sounds.push_back(std::move(sound));
  }
}

}  // namespace

ReadSettings read_settings(const json& document) {
  ReadSettings read;
  Settings& s = read.document.settings;
  auto& problems = read.problems;

  if (auto it = document.find(kVersion); it != document.end()) {
    auto version = whole_number(*it);
    if (!version || *version < 1)
      problems.push_back(std::string(kVersion) + " is not a version number");
    else if (*version > kSettingsVersion)
      read.newer_version = *version;
  }
  if (auto it = document.find(kThreshold); it != document.end()) {
    if (auto seconds = whole_number(*it))
      s.idle_threshold = *seconds;
    else
      problems.push_back(std::string(kThreshold) + " is not a whole number of seconds");
  }
  auto read_bool = [&](const char* key, bool& into) {
    auto it = document.find(key);
    if (it == document.end()) return;
    if (it->is_boolean())
      into = it->get<bool>();
    else
      problems.push_back(std::string(key) + " is not true or false");
  };
  read_bool(kRepeat, s.repeat);
  if (auto it = document.find(kActiveSound); it != document.end()) {
    if (it->is_string() && !it->get<std::string>().empty())
      s.active_sound_id = it->get<std::string>();
    else
      problems.push_back(std::string(kActiveSound) + " is not a sound id");
  }
  if (auto it = document.find(kSounds); it != document.end()) read_sounds(*it, read);
  read_bool(kQuietWhileFullScreen, s.quiet_while_full_screen);
  read_bool(kKeepHistory, s.keep_history);

  for (const auto& [key, value] : document.items())
    if (!kKnownKeys.contains(key)) read.document.unknown[key] = value;
  return read;
}

json settings_to_page_json(const Settings& settings) {
  json sounds = json::array();
  for (const ImportedSound& sound : settings.sounds)
    sounds.push_back({{"id", sound.id}, {"name", sound.name}, {"file", sound.file}});
  return {{kThreshold, settings.idle_threshold},
          {kRepeat, settings.repeat},
          {kActiveSound, settings.active_sound_id},
          {kSounds, std::move(sounds)},
          {kQuietWhileFullScreen, settings.quiet_while_full_screen},
          {kKeepHistory, settings.keep_history}};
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
