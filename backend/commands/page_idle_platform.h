// For a platform whose page process can read the idle source itself (Linux: the page idle extension under
// X11): what that process is told so that it answers the page's get_idle_time there, by the same rule as the
// back end, without a round trip. The application hands the set-up to the shell as
// PageContent::page_process_setup and sends each presence change as the page process message
// kPagePresenceMessage (Window::send_to_page_process); the bytes are the platform's own. Declared here and
// defined once per platform folder (backend/platform/<os>/), chosen by CMake at link time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/presence.h"

namespace hoonk {

// The name of the page process message that carries the presence state.
inline constexpr char kPagePresenceMessage[] = "presence";

// The set-up for a back end reading `idle_source` (IdleSource::name()); empty when the platform runs nothing
// in the page's process. Reads the process environment: main thread, at start-up.
std::vector<std::uint8_t> page_idle_setup(std::string_view idle_source);

// The bytes of kPagePresenceMessage for `state`. Any thread.
std::vector<std::uint8_t> page_idle_presence(const PresenceState& state);

}  // namespace hoonk
