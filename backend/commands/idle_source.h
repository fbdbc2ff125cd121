// How long the user has left the whole desktop alone: the time since the last keyboard or pointer input
// anywhere on the machine, not only in our window. Each platform brings its own back ends; the chain in
// idle_chain.h picks one at start-up.
//
// Threads: a source is not shared. Create it and query it on one thread at a time (the thread that runs the
// commands: the GTK main thread).
#pragma once

#include <chrono>
#include <string_view>

#include "base/result.h"

namespace hoonk {

class IdleSource {
 public:
  virtual ~IdleSource() = default;

  // Asks the system afresh; a failure carries a short reason and is never printed here.
  virtual Result<std::chrono::nanoseconds> idle_time() = 0;

  // Human-readable name of the back end, for the start-up line.
  virtual std::string_view name() const = 0;
};

}  // namespace hoonk
