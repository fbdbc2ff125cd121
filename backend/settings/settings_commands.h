// The page's road to its settings: load_settings and save_settings. They answer the app's own page only, as
// every command of the back end does (the shell refuses other origins before they get here). Main thread.
#pragma once

#include <chrono>
#include <string_view>

#include "settings/settings_store.h"
#include "shell/invoke.h"

namespace hoonk {

// How this run was started, as the page needs to know it.
enum class StartMode { Shown, Minimized };

// load_settings: {} -> {"settings": {...}, "startMinimized": bool, "problems": [{"key", "reason"}]}; a
// pausedUntil at or before `now` reads null. "problems" names what the file held that was not taken at load
// (a value refused or mended, by its key; a damaged or unreadable file, with key null), for the page to tell
// the user why a setting is not what the file said.
// save_settings: {"settings": {...}} -> the settings as kept, with "refused": [{"key", "reason"}] naming each
// value that was not usable (the run keeps what it had for those; the others are kept all the same). It
// answers once the file holds the save, or with an error when the settings are not an object or are not kept
// on disk (they still hold for the run).
// False, leaving `responder` as it was, when `cmd` is neither, so the bridge can answer "Command <name> not
// found".
bool run_settings_command(std::string_view cmd, const json& args, SettingsStore& store, StartMode start,
                          Responder& responder,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace hoonk
