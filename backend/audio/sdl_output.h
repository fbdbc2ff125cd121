// The real audio output: SDL2's default playback device with SDL2_mixer decoding by content.
// The device is opened when the worker starts, to learn that there is one, and then held only while a sound
// plays: an open SDL device runs a mixing thread that wakes many times a second even when all it mixes is
// silence (pausing the device does not stop that thread), and a silent process should cost nothing.
// Only WAV, FLAC, Ogg Vorbis and MP3, told by content, reach a decoder; WAV files go through SDL's own
// checked reader and FLAC files through a frame check first, because SDL_mixer's readers for those two crash
// on some damaged files (see sdl_wav.h, flac_check.h). Files are held whole in memory while they play. SDL is
// not thread-safe for this use: everything here, from opening to the release of the output, must run on one
// thread, the audio worker's.
#pragma once

#include <memory>

#include "audio/audio_output.h"
#include "base/result.h"

namespace hoonk {

// Initialises SDL's audio and opens the default device at 44100 Hz, signed 16-bit, stereo (SDL converts if
// the device wants otherwise). Both an audio system that does not start and a device that does not open count
// as "no output"; the error is SDL's reason.
Result<std::unique_ptr<AudioOutput>> open_sdl_output();

}  // namespace hoonk
