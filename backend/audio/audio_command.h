// The message on the audio channel. The sender gives the message up when sending it; the worker never
// answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace hoonk {

// Loudness in percent of the sound's own level: 0 is silent, 100 plays the file as it is.
inline constexpr int kFullVolume = 100;

// Stop what plays, then play this file once from its beginning. The path is the system's bytes, not
// necessarily valid text.
struct Play {
  std::string path;
  // 0–100. None: the level last set by a Play or SetVolume, which is full until one sets it.
  std::optional<int> volume;
  // The sound rises from silence to its volume over this long; zero starts it at its volume.
  std::chrono::milliseconds fade_in{0};
};

// Stop what plays.
struct Stop {};

// 0–100: the sound that plays now changes at once, and later Plays without a volume of their own take it.
struct SetVolume {
  int volume = kFullVolume;
};

using AudioCommand = std::variant<Play, Stop, SetVolume>;

}  // namespace hoonk
