// What the app's process tells the page idle extension (page_idle_extension.cc) that answers the page's
// once-a-second get_idle_time inside the web process: the set-up, handed over as the application's page
// process set-up (PageContent::page_process_setup), and each change of the presence state, sent as the page
// process message kPagePresenceMessage (commands/page_idle_platform.h). Both are serialized GVariants:
//   setup     "(ss)"   idle source name, X display
//   presence  "(bbx)"  enabled, present, end of the last presence in microseconds of CLOCK_MONOTONIC
//                      (std::chrono::steady_clock), or -1 for none
// Both ends use these functions, so the wire format is written once. Pure GLib; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/presence.h"

namespace hoonk::linux {

struct PageIdleSetup {
  // The name of the idle source the app's process chose; the extension answers only for one it can query
  // itself (X11), the page keeps using the bridge for the others.
  std::string idle_source;
  std::string x11_display;

  bool operator==(const PageIdleSetup&) const = default;
};

std::vector<std::uint8_t> presence_to_bytes(const PresenceState& state);
std::vector<std::uint8_t> setup_to_bytes(const PageIdleSetup& setup);

// nullopt when the bytes are not a value of the right type.
std::optional<PresenceState> presence_from_bytes(std::span<const std::uint8_t> bytes);
std::optional<PageIdleSetup> setup_from_bytes(std::span<const std::uint8_t> bytes);

}  // namespace hoonk::linux
