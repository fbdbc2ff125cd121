#include "audio/audio_format.h"

#include <cstring>

namespace hoonk {

namespace {

bool starts_with(std::span<const std::byte> file, std::size_t offset, const char* magic) {
  std::size_t n = std::strlen(magic);
  return file.size() >= offset + n && std::memcmp(file.data() + offset, magic, n) == 0;
}

// An MPEG audio frame header of layer III at the very start: 11 sync bits, a defined version, layer III,
// and a bit rate and sample rate that are not the forbidden values.
bool is_mp3_frame(std::span<const std::byte> file) {
  if (file.size() < 4) return false;
  auto b = [&](std::size_t i) { return std::to_integer<unsigned>(file[i]); };
  bool sync = b(0) == 0xFF && (b(1) & 0xE0) == 0xE0;
  bool version_defined = ((b(1) >> 3) & 0x3) != 0x1;
  bool layer3 = ((b(1) >> 1) & 0x3) == 0x1;
  unsigned bitrate = b(2) >> 4, rate = (b(2) >> 2) & 0x3;
  return sync && version_defined && layer3 && bitrate != 0xF && rate != 0x3;
}

}  // namespace

std::optional<AudioFormat> sniff_audio_format(std::span<const std::byte> file) {
  if (starts_with(file, 0, "RIFF") && starts_with(file, 8, "WAVE")) return AudioFormat::Wav;
  if (starts_with(file, 0, "fLaC")) return AudioFormat::Flac;
  if (starts_with(file, 0, "OggS")) return AudioFormat::OggVorbis;
  if (starts_with(file, 0, "ID3") || is_mp3_frame(file)) return AudioFormat::Mp3;
  return std::nullopt;
}

}  // namespace hoonk
