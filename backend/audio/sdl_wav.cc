/*
 * Rebuilds a WAV image from what SDL decodes out of it. The input bytes go through SDL's loader,
 * which yields a format description and a sample buffer. From these the code picks a WAV tag and
 * sample width, writes a fresh header field by field and appends the samples. Nothing of the
 * input's own header is copied, and every failure comes back as an error text.
 */
#include "audio/sdl_wav.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>

namespace hoonk {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
// 12 bytes of RIFF and WAVE, 24 for the format chunk and 8 for the data chunk's tag and size.
constexpr std::uint32_t kHeaderBytes = 44;

// Shifting puts the low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void put16(std::vector<std::byte>& out, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void put32(std::vector<std::byte>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void put_tag(std::vector<std::byte>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(tag[i]));
}

// Owns the buffer SDL allocates, so every return after loading frees it; samples stays null until
// a load succeeds.
struct SdlWav {
  ~SdlWav() { SDL_FreeWAV(samples); }
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
};

std::string sdl_error() {
  std::string text = SDL_GetError();
  return text.empty() ? "unreadable WAV data" : text;
}

}  // namespace

Result<std::vector<std::byte>> sanitize_wav(std::span<const std::byte> file) {
  if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return make_error("the file is too large");
  }
  // SDL keeps its last error text until it is cleared; a stale one would otherwise be reported as
  // this file's reason.
  SDL_ClearError();
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (!rw) return make_error(sdl_error());
  SdlWav wav;
  // With freesrc set SDL closes rw on failure too, so closing it here would be a double free.
  if (!SDL_LoadWAV_RW(rw, /*freesrc=*/1, &wav.spec, &wav.samples, &wav.length))
    return make_error(sdl_error());

  std::uint16_t tag, bits;
  switch (wav.spec.format) {
    case AUDIO_U8:
      tag = kPcm, bits = 8;
      break;
    case AUDIO_S16LSB:
      tag = kPcm, bits = 16;
      break;
    case AUDIO_S32LSB:
      tag = kPcm, bits = 32;
      break;
    case AUDIO_F32LSB:
      tag = kFloat, bits = 32;
      break;
    default:
      return make_error("unsupported WAV sample format");
  }
  const std::uint16_t channels = wav.spec.channels;
  const std::uint32_t rate = static_cast<std::uint32_t>(wav.spec.freq);
  // Bytes for one sample on every channel: 16-bit stereo gives 2 * 2 = 4, hence 176400 bytes a
  // second at 44100 Hz.
  const std::uint32_t frame = channels * (bits / 8u);
  if (channels == 0 || wav.spec.freq <= 0) return make_error("invalid WAV format");
  // Keeps the 32-bit sums with the header size below from wrapping.
  if (wav.length > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) {
    return make_error("the file is too large");
  }

  std::vector<std::byte> out;
  try {
    out.reserve(kHeaderBytes + wav.length);
  } catch (const std::bad_alloc&) {
    return make_error("not enough memory to decode the file");
  }
  put_tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, so it is 36 plus the sample bytes.
  put32(out, kHeaderBytes - 8 + wav.length);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, tag);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * frame);
  put16(out, static_cast<std::uint16_t>(frame));
  put16(out, bits);
  put_tag(out, "data");
  put32(out, wav.length);
  const auto* samples = reinterpret_cast<const std::byte*>(wav.samples);
  out.insert(out.end(), samples, samples + wav.length);
  return out;
}

}  // namespace hoonk
