// The message on the audio channel. The sender gives the message up when sending it; the worker never
// answers.
#pragma once

#include <string>
#include <variant>

namespace hoonk {

// Stop what plays, then play this file once from its beginning. The path is the system's bytes, not
// necessarily valid text.
struct Play {
  std::string path;
};

// Stop what plays.
struct Stop {};

using AudioCommand = std::variant<Play, Stop>;

}  // namespace hoonk
