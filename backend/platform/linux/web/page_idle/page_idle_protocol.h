// What the app's process hands the web process extension (page_idle_extension.cc) that answers the page's
// once-a-second get_idle_time inside the web process: the setup, given once as the extensions'
// initialization data, and each later change of the presence state, sent as a user message. Both ends use
// these functions, so the wire format is written once. GVariant types:
//   setup     "(sss(bbx))"  page origin, idle source name, X display, presence
//   presence  "(bbx)"       enabled, present, end of the last presence in microseconds of CLOCK_MONOTONIC
//                           (std::chrono::steady_clock), or -1 for none
// Pure GLib; callable from any thread.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "commands/presence.h"

namespace hoonk::linux {

inline constexpr char kPresenceMessageName[] = "presence";

struct PageIdleSetup {
  // Only a page of this origin gets the fast path, as only it may use the bridge.
  std::string page_origin;
  // The name of the idle source the app's process chose; the extension answers only for one it can query
  // itself (X11), the page keeps using the bridge for the others.
  std::string idle_source;
  std::string x11_display;
  PresenceState presence;

  bool operator==(const PageIdleSetup&) const = default;
};

// Both return a new floating reference.
GVariant* presence_to_variant(const PresenceState& state);
GVariant* setup_to_variant(const PageIdleSetup& setup);

// nullopt when the value is null or of another type.
std::optional<PresenceState> presence_from_variant(GVariant* value);
std::optional<PageIdleSetup> setup_from_variant(GVariant* value);

}  // namespace hoonk::linux
