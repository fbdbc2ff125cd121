// FLAC files are read through once with libFLAC before SDL_mixer plays them. SDL_mixer's FLAC reader takes
// the channel count and sample size from the stream's header and trusts every frame to match: a damaged file
// whose header claims more channels than its frames carry makes it read sample arrays that do not exist and
// crash (SIGSEGV). Here every frame is checked against the header first. Callable from any thread.
#pragma once

#include <cstddef>
#include <span>

#include "base/result.h"

namespace hoonk {

// The error says what is wrong with the stream.
Result<void> check_flac(std::span<const std::byte> file);

}  // namespace hoonk
