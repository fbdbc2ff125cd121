// Picks the idle source this run will use: the first candidate that proves it works. Run once at start-up on
// the GTK main thread; the chosen source then belongs to that thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/result.h"
#include "commands/idle_source.h"

namespace hoonk {

struct IdleSourceCandidate {
  std::string name;
  // Opens the back end and queries it once, so that a source that is returned is known to answer.
  std::function<Result<std::unique_ptr<IdleSource>>()> create;
};

// Tries the candidates in order and keeps the first whose create() succeeds. Writes one line on standard
// output naming it, or, when none works, one line on standard error, and then returns a source whose every
// query fails (so get_idle_time reads 0). Never returns null. Queries of the returned source print nothing.
// `presence` names what else tells that the user is there (see presence_monitor.h); the line that names the
// chosen source mentions it when it is not empty.
std::unique_ptr<IdleSource> choose_idle_source(std::vector<IdleSourceCandidate> candidates, Console& console,
                                               std::string_view presence = {});

}  // namespace hoonk
