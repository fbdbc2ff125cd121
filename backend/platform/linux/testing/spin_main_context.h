// Runs the calling thread's default GLib main context, the one our watches attach to, as the GTK main loop
// would, until `done` holds or `timeout` passes. Returns done().
#pragma once

#include <glib.h>

#include <chrono>
#include <thread>

namespace hoonk::testing {

template <class Done>
bool spin_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace hoonk::testing
