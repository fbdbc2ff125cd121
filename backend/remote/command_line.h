// What the command line asks for. With no option, or with --minimized (what the login entry passes), Hoonk
// starts (or hands over to the one that runs); the other options each ask one thing of the running Hoonk,
// or print help or the version, and never start a window. GUI-free.
#pragma once

#include <span>
#include <string>

#include "base/result.h"
#include "remote/pause_request.h"

namespace hoonk {

struct CommandLine {
  enum class Action { Start, StartMinimized, Help, Version, Pause, Resume, Status, Quit };
  Action action = Action::Start;
  PauseRequest pause;   // Pause
  bool json = false;    // Status: one JSON object instead of a line for people
  bool follow = false;  // Status: a JSON line now and one after each change, until Hoonk goes away
  bool operator==(const CommandLine&) const = default;
};

// `args` without the program's name. An error is one line that says what is wrong (the caller adds the
// program's name and exits with status 2).
Result<CommandLine> parse_command_line(std::span<char* const> args);

// The text of --help, ending in a line break.
std::string usage_text();

}  // namespace hoonk
