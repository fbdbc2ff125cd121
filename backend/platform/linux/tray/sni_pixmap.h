// Images for StatusNotifierItem hosts: each pixel as 32-bit ARGB in network byte order (A, R, G, B bytes).
// GUI-free; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hoonk::linux {

// `rgba` holds whole pixels as R, G, B, A bytes; a trailing partial pixel is dropped.
std::vector<std::uint8_t> rgba_to_argb32_network_order(std::span<const std::uint8_t> rgba);

}  // namespace hoonk::linux
