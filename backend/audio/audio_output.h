// The audio output as the worker sees it: the seam between the worker's rules and the library that makes the
// sound. Everything here is used on the audio worker's thread only, and every sink is released before the
// output that made it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.h"

namespace hoonk {

// How a sound starts: its volume in percent (0–100) and how long it takes to rise to it from silence.
struct PlayOptions {
  int volume = 100;
  std::chrono::milliseconds fade_in{0};
};

// One playback queue on the output, holding at most one sound. Releasing it stops what it plays at once,
// without waiting for it to drain.
class AudioSink {
 public:
  virtual ~AudioSink() = default;

  // Decodes a whole file held in memory, recognising its format by its content (WAV, FLAC, Ogg Vorbis, MP3),
  // and starts it at once, at the volume given (rising to it over `fade_in` when that is not zero) and normal
  // speed. It plays once. The error is the decoder's reason.
  virtual Result<void> play(std::vector<std::byte> file, PlayOptions options) = 0;

  // Changes the volume (0–100) of the sound at once, also in the middle of its rise.
  virtual void set_volume(int volume) = 0;

  // Whether the sound is still sounding. The worker asks now and then while it is, which lets the output
  // give the device back once the sound has ended; once false it stays false. An error when the output went
  // away under the sound (an audio server that ended, a device unplugged): the sound is over then, as if it
  // had ended, and the error says why.
  virtual Result<bool> is_sounding() = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // The error is the library's reason.
  virtual Result<std::unique_ptr<AudioSink>> create_sink() = 0;
};

// Opens the system's default output. Called on the worker's thread: at start, and again for each Play until
// an output has opened.
using AudioOutputOpener = std::function<Result<std::unique_ptr<AudioOutput>>()>;

}  // namespace hoonk
