// The message on the audio channel. The sender gives the message up when sending it; the worker answers only
// what became of each Play (PlayResult), never in the channel itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace hoonk {

// Loudness in percent of the sound's own level: 0 is silent, 100 plays the file as it is.
inline constexpr int kFullVolume = 100;

// Why a sound is played: the alarm, or the user listening to a sound in the settings.
enum class PlayKind { Alarm, Preview };

// Stop what plays, then play this file once from its beginning. The path is the system's bytes, not
// necessarily valid text.
struct Play {
  std::string path;
  // 0–100. None: the level last set by a Play or SetVolume, which is full until one sets it.
  std::optional<int> volume;
  // The sound rises from silence to its volume over this long; zero starts it at its volume.
  std::chrono::milliseconds fade_in{0};
  PlayKind kind = PlayKind::Preview;
  std::uint64_t id = 0;  // the sender's, handed back in the PlayResult
};

// What became of a Play: it sounded, or why it could not be heard.
struct PlayResult {
  enum class Failure { NoOutput, CannotOpen, CannotDecode };
  std::uint64_t id = 0;
  PlayKind kind = PlayKind::Preview;
  std::optional<Failure> failure;  // none: the sound started
  std::string detail;              // the library's or the system's reason, English
};
// Called on the audio worker's thread once for each Play, after its console line.
using PlayResultHandler = std::function<void(PlayResult)>;

// Stop what plays.
struct Stop {};

// 0–100: the sound that plays now changes at once, and later Plays without a volume of their own take it.
struct SetVolume {
  int volume = kFullVolume;
};

using AudioCommand = std::variant<Play, Stop, SetVolume>;

}  // namespace hoonk
