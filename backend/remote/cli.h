// The command line's requests to the running instance: --pause, --resume, --status (with --json or
// --follow) and --quit. Console text, English. GUI-free.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/console.h"
#include "remote/command_line.h"
#include "shell/control.h"

namespace hoonk {

using ConnectControl = std::function<Result<std::unique_ptr<ControlClient>>()>;

// Carries out `line` (one of the actions above) and returns the exit status: 0 when done, 1 when no instance
// runs, it refused or it went away (each said in one line "hoonk: ..." on standard error). `now` gives the
// Unix time in ms. Output: --pause prints "Paused until 14:30", --resume "Resumed", --status one line or one
// JSON object, --follow one JSON line at first and one per change; --quit prints nothing.
int run_control_request(const CommandLine& line, const ConnectControl& connect, Console& console,
                        const std::function<std::int64_t()>& now);

}  // namespace hoonk
