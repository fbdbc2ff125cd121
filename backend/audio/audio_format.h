// Which of the played formats a file holds, told from its first bytes, the way the decoders tell it. Only
// these four are handed to a decoder: anything else is refused before any decoding code reads it.
// Callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace hoonk {

enum class AudioFormat { Wav, Flac, OggVorbis, Mp3 };

// None for anything else (MPEG-4 audio, tracker modules, MIDI, AIFF, random bytes, an empty file).
// OggVorbis means an Ogg stream of any codec: the Vorbis decoder rejects the others.
std::optional<AudioFormat> sniff_audio_format(std::span<const std::byte> file);

}  // namespace hoonk
