// WAV files pass through SDL's own WAV reader before SDL_mixer sees them. SDL_mixer's streaming WAV reader
// trusts the header: a format chunk that claims zero channels makes it divide by zero (SIGFPE, the whole
// process dies), and its sampler and list chunks are read past their ends. SDL's reader checks every field
// and decodes the samples; they are handed on behind a plain header written here, which is all SDL_mixer
// then has to parse. Callable from the thread that uses SDL, after SDL's audio is initialised.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/result.h"

namespace hoonk {

// The same sound as a plain PCM (or 32-bit float) WAV file; the error is SDL's reason.
Result<std::vector<std::byte>> sanitize_wav(std::span<const std::byte> file);

}  // namespace hoonk
