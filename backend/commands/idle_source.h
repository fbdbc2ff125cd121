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

  // Whether the desktop stops reporting idleness while any application holds an idle inhibitor, so that the
  // idle time reads zero whatever Hoonk's own rules say (KWin's and wlroots' idle notifications).
  virtual bool hides_idle_under_inhibitors() const { return false; }
};

}  // namespace hoonk
