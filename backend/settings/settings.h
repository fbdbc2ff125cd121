// The user's choices that outlive a run, as the back end reads and writes them: the alarm threshold, repeat,
// the active sound, the imported sounds of the gallery, the full-screen and lock switches, the volume, the
// gentle start, the end of a timed pause and whether a history is kept. Counters and a pause without an end
// are per run and never kept. Reading is lenient: a value of the wrong shape falls back to its default (or,
// for a gallery entry, is mended or dropped) and the reader says which, so nothing is thrown away unnoticed.
// GUI-free; plain data, any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/pause_limit.h"

namespace hoonk {

using json = nlohmann::json;

// The version this program writes. A file of a later version is read as far as this one understands it.
inline constexpr std::int64_t kSettingsVersion = 1;

// The limits of the kept values. The page states the same rules in its own table (ui/src/lib/settingRules.ts);
// tests/contract/setting-rules.json holds the cases both sides are checked against.
inline constexpr std::int64_t kMinThresholdSeconds = 1;
inline constexpr std::int64_t kMaxThresholdSeconds = 86400;  // a day is the longest wait
inline constexpr std::int64_t kMaxVolume = 100;
// A working day is not cut into more pieces than a person would set.
inline constexpr std::size_t kMaxRangesADay = 12;

// The ids of the sounds that come with the app (the page's gallery holds them); any other active sound is
// one the user imported.
inline constexpr std::string_view kBuiltInSoundIds[] = {"default", "uoooo", "weird"};

// A sound the user imported; built-in sounds are part of the page and never stored.
struct ImportedSound {
  std::string id;
  std::string name;
  std::string file;             // what play_sound receives: an absolute path, as the file chooser gave it
  json extra = json::object();  // keys of the entry this version does not know, kept as they were
  bool operator==(const ImportedSound&) const = default;
};

// An application whose idle inhibitor or recording never keeps Hoonk quiet: its id as the desktop names it,
// and the name the user saw when choosing it.
struct IgnoredApp {
  std::string id;
  std::string name;
  bool operator==(const IgnoredApp&) const = default;
};

struct Settings {
  std::int64_t idle_threshold = 180;  // seconds
  bool repeat = true;
  std::string active_sound_id = "default";
  std::vector<ImportedSound> sounds;
  // Whether a full-screen window or an idle inhibitor counts as the user being there.
  bool quiet_while_full_screen = true;
  // Whether a locked session counts as the user being there.
  bool quiet_while_locked = false;
  std::int64_t volume = 100;  // percent of each sound's own level, for alarms and previews
  bool gentle_start = false;  // alarms rise from silence (the page asks for the fade)
  // When a timed pause ends, in Unix milliseconds, at most kLongestPause ahead; none without one.
  std::optional<std::int64_t> paused_until;
  // Whether the history of the user's days is recorded. Off keeps what was recorded.
  bool keep_history = true;
  // Whether every alarm also shows a desktop notification (one that cannot be heard always does).
  bool notify_with_alarm = false;
  // Whether an application recording from a microphone (a call) counts as the user being there.
  bool quiet_during_calls = true;
  // Whether the desktop's Do Not Disturb counts as the user being there.
  bool quiet_while_do_not_disturb = false;
  std::vector<IgnoredApp> ignored_apps;
  // With Repeats on, the alarms of one stretch away after which it stops repeating: 0 (never), 3, 5 or 10.
  std::int64_t repeat_limit = 0;
  // The page's working hours, checked here and kept as the page wrote them: {enabled, days: seven lists
  // (Monday first) of {start, end} as "HH:MM"}. Null: none kept (the page's default, off).
  json working_hours = nullptr;
  bool operator==(const Settings&) const = default;
};

// Settings as they sit in the file: the values, and whatever else the file held at its top level.
struct SettingsDocument {
  Settings settings;
  json unknown = json::object();  // top-level keys this version does not know
};

// A value that was not taken: its key, and why ("idleThreshold is not a whole number of seconds").
struct Refusal {
  std::string key;
  std::string reason;
  bool operator==(const Refusal&) const = default;
};

struct ReadSettings {
  SettingsDocument document;
  // One short text per value that was not usable or was mended ("sounds[1].id "a" is taken; it is now
  // "a-2""), with its key, in the order of the keys.
  std::vector<Refusal> problems;
  // The keys whose value was not taken at all: they hold what `base` had.
  std::vector<Refusal> refused;
  std::optional<std::int64_t> newer_version;  // set when the file comes from a later version
};

// How a list of entries with a bad one in it is taken.
enum class Mending {
  Mend,    // a file: bad entries are dropped or mended and the rest kept, each named in `problems`
  Refuse,  // the page: the whole value is refused, so that nothing the user set up is dropped unseen
};

// Reads a parsed JSON object (a settings file or what the page sends) on top of `base`: absent keys keep
// base's values without a problem; a value that is not usable keeps base's value and is named in `problems`
// and `refused`. `document` must be an object. `now` places the end of a timed pause: one that has passed is
// none, one further ahead than the longest pause is refused.
ReadSettings read_settings(const json& document, const Settings& base = Settings{},
                           Mending mending = Mending::Mend,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The values in the shape the page uses (no version, no unknown keys).
json settings_to_page_json(const Settings& settings);

// The whole file: the version, the values, and the unknown keys of the document and of each entry.
json settings_to_file_json(const SettingsDocument& document);

}  // namespace hoonk
