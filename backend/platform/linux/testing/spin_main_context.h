// Runs the calling thread's default GLib main context, the one our watches attach to, as the GTK main loop
// would, until `done` holds or `timeout` passes. Returns done().
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace hoonk::testing {

// The longest the loop stayed inside one turn while it was spun: how long a handler held the main thread.
struct LoopBlock {
  std::chrono::steady_clock::duration longest{};
};

template <class Done>
bool spin_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                LoopBlock* block = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const auto turn = std::chrono::steady_clock::now();
    const bool dispatched = g_main_context_iteration(nullptr, FALSE);
    if (block) block->longest = std::max(block->longest, std::chrono::steady_clock::now() - turn);
    if (!dispatched) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace hoonk::testing
